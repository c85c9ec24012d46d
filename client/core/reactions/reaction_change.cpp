/*
 * Toggles the user's reaction on a message through an injected service call.
 * ReactionChanger::change() reads the cached message from the host, lets hasReacted() decide
 * between adding and removing, and marks the message as changing while the call is on its way. The
 * service's answer is merged back into the host.
 */
#include "core/reactions/reaction_change.h"

#include "core/env/api_response.h"
#include "core/logging/categories.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Frees the message whichever way the change ends.
class ChangingMark {
public:
    ChangingMark(std::shared_ptr<QSet<QString>> changing, QString messageId)
        : changing_(std::move(changing)), messageId_(std::move(messageId)) {
        changing_->insert(messageId_);
    }
    ~ChangingMark() { changing_->remove(messageId_); }
    // A copy would free the message as soon as the first of the two is destroyed, while the change
    // is still running.
    ChangingMark(const ChangingMark &) = delete;
    ChangingMark &operator=(const ChangingMark &) = delete;

private:
    std::shared_ptr<QSet<QString>> changing_;
    QString messageId_;
};

} // namespace

ReactionChangeError::ReactionChangeError(bool consentRequired)
    : Error(u"ReactionChangeError"_s, u"The reaction was not changed"_s), consentRequired_(consentRequired) {}

bool hasReacted(const ImMessage &message, const QString &reactionTypeId, const QString &participantId) {
    if (!message.reactions)
        return false;
    for (const auto &reaction : *message.reactions) {
        if (reaction.reactionTypeId != reactionTypeId)
            continue;
        for (const auto &participant : reaction.participants) {
            if (participant.participantId == participantId)
                return true;
        }
    }
    return false;
}

ReactionChanger::ReactionChanger(Call call, RecordUse recordUse)
    : call_(std::move(call)), recordUse_(std::move(recordUse)) {}

QCoro::Task<ReactionChangeOutcome> ReactionChanger::change(QString messageId, QString reactionTypeId,
                                                           AbortSignal signal) {
    // No await lies between this check and the mark below, so two calls on one thread cannot both
    // pass.
    if (changing_->contains(messageId))
        co_return ReactionChangeOutcome::Busy;
    // Without a host the message counts as not cached, so host_ is not null where it is used next.
    const auto message = host_ ? host_->cachedMessage(messageId) : std::nullopt;
    if (!message || message->isType(message_types::SystemEvent) || message->isTerminal())
        co_return ReactionChangeOutcome::NotAllowed;
    const auto participantId = host_->ownParticipantId(message->conversationId);
    if (!participantId)
        co_return ReactionChangeOutcome::NotAllowed;
    // Fixed before the call, so the request and the outcome agree even if the cache changes
    // meanwhile.
    const bool add = !hasReacted(*message, reactionTypeId, *participantId);
    // Shared with the mark, so a frame that outlives the changer frees
    // nothing that is gone.
    const ChangingMark mark(changing_, messageId);
    ImReactionChange answer;
    try {
        auto calling = call_(messageId, reactionTypeId, add, signal);
        answer = co_await std::move(calling);
    } catch (const AbortError &) {
        throw;
    } catch (const ApiResponseError &error) {
        // A failure that arrives after an abort comes out as the abort, not as a refused change.
        signal.throwIfAborted();
        qCWarning(lcCore) << "reaction change refused:" << error.code();
        throw ReactionChangeError(error.code() == kCrossRegionConsentCode);
    } catch (const std::exception &) {
        signal.throwIfAborted();
        qCWarning(lcCore) << "reaction change failed:" << describeError(std::current_exception()).name;
        throw ReactionChangeError();
    }
    signal.throwIfAborted();
    // Checked again because setHost() may have cleared the host during the call. The merge also
    // runs when nothing changed, so a cache that was behind catches up.
    if (host_)
        host_->mergeReactions(answer.message);
    if (!answer.changed)
        co_return ReactionChangeOutcome::Unchanged;
    // Only an addition the service really made counts as a use; removals and unchanged answers are
    // not recorded.
    if (add && recordUse_)
        recordUse_(reactionTypeId);
    co_return add ? ReactionChangeOutcome::Added : ReactionChangeOutcome::Removed;
}

} // namespace plix
