/*
 * Recalls a message, or deletes messages for the user alone, in coroutines that first resolve the
 * conversation's send context and then call the service. Cache changes go through the optional
 * hooks in deps_, while recalling_ and deleting_ keep an id from being sent twice at once. After
 * each wait, `alive` is checked before a member is used, so an aborted lifetime ends the coroutine
 * without touching the object.
 */
#include "core/sending/message_actions.h"

#include "core/env/api_response.h"
#include "core/im/im_message_actions_api.h"
#include "core/sending/recalled_drafts.h"
#include "core/sending/send_context.h"
#include "core/sending/send_failure.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr double kRecallExpiredCode = 43001;

} // namespace

// Replaces just the five cache hooks, empty ones included; the other dependencies stay as they
// were.
void MessageActions::setCacheHooks(const MessageActionsDeps &cache) {
    deps_.merge = cache.merge;
    deps_.setHidden = cache.setHidden;
    deps_.remove = cache.remove;
    deps_.reload = cache.reload;
    deps_.cacheGeneration = cache.cacheGeneration;
}

QCoro::Task<RecallResult> MessageActions::recall(ImMessage message) {
    const AbortSignal alive = lifetime_.signal();
    const QString id = message.messageId;
    const QString conversationId = message.conversationId;
    if (deps_.recallAllowed && !deps_.recallAllowed(conversationId))
        co_return RecallResult::Rejected;
    // A second recall of the same id is refused while the first is still waiting.
    if (recalling_.contains(id))
        co_return RecallResult::Rejected;
    recalling_.insert(id);
    failedRecalls_.remove(id);
    RecallResult result = RecallResult::Ok;
    try {
        auto resolving = deps_.context->contextFor(conversationId, alive);
        const SendContext context = co_await std::move(resolving);
        if (alive.aborted())
            co_return RecallResult::Network;
        // Only the user's own text messages give a text, read from the message passed in. It is
        // kept as a draft once the service has accepted the recall.
        const QString text = message.isType(message_types::Text) && message.senderParticipantId == context.participantId
            ? message.displayPayload.value_or(QJsonObject()).value(u"text"_s).toString()
            : QString();
        auto recalling = deps_.api->recallMessage(id, context.endpointId, alive);
        const ImMessage record = co_await std::move(recalling);
        if (alive.aborted())
            co_return RecallResult::Network;
        if (deps_.drafts && !text.isEmpty())
            deps_.drafts->keep(id, text);
        if (deps_.merge)
            deps_.merge(conversationId, record);
    } catch (const ApiResponseError &error) {
        if (alive.aborted())
            co_return RecallResult::Network;
        const SendFailure failure = classifySendFailure(std::current_exception(), Market::Overseas);
        const double code = error.code();
        // These codes are reported here by toast, hence Handled; the other results are only
        // returned.
        if (code == kIslandUnsupportedCode || code == kIslandTextTooLongCode || code == kIslandBusyCode) {
            if (deps_.toast)
                deps_.toast(failure.toastKey);
            if (failure.refreshIslands && deps_.refreshIslands)
                deps_.refreshIslands();
            // Only a busy refusal is remembered; the next attempt for the id clears it.
            if (code == kIslandBusyCode)
                failedRecalls_.insert(id);
            result = RecallResult::Handled;
        } else {
            result = code == kRecallExpiredCode ? RecallResult::Expired : RecallResult::Rejected;
        }
    } catch (...) {
        if (alive.aborted())
            co_return RecallResult::Network;
        result = RecallResult::Network;
    }
    recalling_.remove(id);
    co_return result;
}

QCoro::Task<bool> MessageActions::deleteForMe(QString conversationId, QStringList messageIds, bool waitForServer) {
    const AbortSignal alive = lifetime_.signal();
    QStringList ids;
    // Drops repeats and ids already being deleted: a, a, b with b in progress leaves a.
    for (const QString &id : messageIds) {
        if (!deleting_.contains(id) && !ids.contains(id))
            ids << id;
    }
    if (ids.isEmpty())
        co_return false;
    for (const QString &id : ids)
        deleting_.insert(id);
    // A generation that changed during the wait means the conversation's cache is no longer the
    // one these ids were hidden in; the removal and the final unhiding are then skipped. Without
    // the hook the cache counts as the same.
    const quint64 generation = deps_.cacheGeneration ? deps_.cacheGeneration(conversationId) : 0;
    const auto sameCache = [&] {
        return !deps_.cacheGeneration || deps_.cacheGeneration(conversationId) == generation;
    };
    if (!waitForServer && deps_.setHidden)
        deps_.setHidden(conversationId, ids, true);
    bool ok = false;
    try {
        auto resolving = deps_.context->contextFor(conversationId, alive);
        const SendContext context = co_await std::move(resolving);
        if (alive.aborted())
            co_return false;
        auto deleting = deps_.api->deleteMessagesForMe({conversationId, ids, context.endpointId}, alive);
        const QStringList deleted = co_await std::move(deleting);
        if (alive.aborted())
            co_return false;
        if (sameCache() && deps_.remove)
            deps_.remove(conversationId, deleted);
        ok = true;
    } catch (...) {
        if (alive.aborted())
            co_return false;
        // Undoes the early hiding. With waitForServer nothing was hidden, so the caller just gets
        // false.
        if (!waitForServer) {
            if (deps_.setHidden)
                deps_.setHidden(conversationId, ids, false);
            if (deps_.reload)
                deps_.reload(conversationId);
        }
    }
    // Comes after the removal, so that deleted messages do not show again in between. It covers
    // all of `ids`, also one missing from the service's answer.
    if (sameCache() && !waitForServer && deps_.setHidden && ok)
        deps_.setHidden(conversationId, ids, false);
    for (const QString &id : ids)
        deleting_.remove(id);
    co_return ok;
}

} // namespace plix
