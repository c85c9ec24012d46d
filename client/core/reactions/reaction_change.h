#pragma once

#include "core/async/abort_signal.h"
#include "core/errors/error.h"
#include "core/im/im_records.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>

#include <functional>
#include <memory>
#include <optional>

namespace plix {

// What reacting needs of the chat's cache; the timeline implements it.
class ReactionHost {
public:
    virtual ~ReactionHost() = default;
    virtual std::optional<ImMessage> cachedMessage(const QString &messageId) const = 0;
    // The user's participant id in the conversation, when known.
    virtual std::optional<QString> ownParticipantId(const QString &conversationId) const = 0;
    // Takes only the record's reactions (by their version).
    virtual void mergeReactions(const ImMessage &record) = 0;
};

// The service's code when a cross-region island needs the user's consent.
inline constexpr double kCrossRegionConsentCode = 44014;

// The service did not take the change; the screen says so, or that the
// consent step is needed (which the desktop leaves to the phone).
class ReactionChangeError : public Error {
public:
    explicit ReactionChangeError(bool consentRequired = false);
    bool consentRequired() const { return consentRequired_; }

private:
    bool consentRequired_;
};

enum class ReactionChangeOutcome {
    Added,
    Removed,
    Unchanged,  // the service had it so already
    Busy,       // a change of this message is still on its way
    NotAllowed, // no such message, a system line, a terminal one, or no participant id yet
};

// Whether `participantId` is among those who reacted with `reactionTypeId`.
bool hasReacted(const ImMessage &message, const QString &reactionTypeId, const QString &participantId);

// One reaction change per message at a time: a second tap while the first is
// on its way sends nothing. The message is free again however the change
// ends (answer, failure, abort, the host gone).
class ReactionChanger {
public:
    using Call = std::function<QCoro::Task<ImReactionChange>(QString messageId, QString reactionTypeId, bool add,
                                                             AbortSignal signal)>;
    using RecordUse = std::function<void(const QString &reactionTypeId)>;

    ReactionChanger(Call call, RecordUse recordUse);

    void setHost(ReactionHost *host) { host_ = host; }
    bool isChanging(const QString &messageId) const { return changing_->contains(messageId); }

    // Throws ReactionChangeError when the service call failed, AbortError
    // when `signal` ended it.
    QCoro::Task<ReactionChangeOutcome> change(QString messageId, QString reactionTypeId, AbortSignal signal = {});

private:
    Call call_;
    RecordUse recordUse_;
    ReactionHost *host_ = nullptr;
    std::shared_ptr<QSet<QString>> changing_ = std::make_shared<QSet<QString>>();
};

} // namespace plix
