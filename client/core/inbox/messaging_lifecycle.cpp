/*
 * Connects the realtime line to the conversation cache, the list and the warmer for the signed-in
 * account. Events enter through handleOutboxEvent(), which merges what they carry into the cache,
 * passes records to the list, and then requests a debounced list sync and the warming of closed
 * conversations. Session changes enter through onSessionChanged(), which clears the old account's
 * state and opens or closes the line. Both depend on userNo_: empty means signed out, and a
 * participant lookup that resumes after a wait compares it to notice a change of account.
 */
#include "core/inbox/messaging_lifecycle.h"

#include "core/im/im_participants_api.h"
#include "core/im/im_readers.h"
#include "core/inbox/conversation_cache.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/conversation_warmer.h"
#include "core/messages/message_schema.h"
#include "core/realtime/realtime_events.h"
#include "core/realtime/realtime_manager.h"
#include "core/session/auth_controller.h"
#include "core/time/clock.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// For a type not named here, such as a reaction update, handleOutboxEvent() stops after the cache
// and list changes: no sync and no warming.
bool schedulesListSync(ImOutboxEventType type) {
    using T = ImOutboxEventType;
    switch (type) {
    case T::MessageAccepted:
    case T::MessageEdited:
    case T::MessageRecalled:
    case T::MessageDeleted:
    case T::ConversationCreated:
    case T::ParticipantAdded:
    case T::ParticipantLeft:
        return true;
    default:
        return false;
    }
}

// Reads a payload of the event's type; a payload that does not read does
// nothing of its own.
template<typename Read>
auto tryRead(Read read, const ImOutboxEvent &event) -> std::optional<decltype(read(event))> {
    // Only a validation error counts as unreadable; any other exception goes on to the caller.
    try {
        return read(event);
    } catch (const ValidationError &) {
        return std::nullopt;
    }
}

// A recall announced without its record: a stub that hides the message.
ImMessage recallStub(const ImRecallNotice &notice) {
    // Only the identity, sequence, version and recalled status are known; the sender and content
    // stay at their defaults.
    ImMessage stub;
    stub.conversationId = notice.conversationId;
    stub.messageId = notice.messageId;
    stub.conversationSeq = notice.conversationSeq;
    stub.messageType = u"TEXT"_s;
    stub.currentVersion = notice.currentVersion;
    stub.displayStatus = DisplayStatus::Recalled;
    return stub;
}

} // namespace

// `deps` is moved from first, so the later initializers use deps_, which has to stay declared
// before listSync_ and poll_.
MessagingLifecycle::MessagingLifecycle(MessagingLifecycleDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps)),
      listSync_(*deps_.clock, kListSyncDebounceMs, [this] { runListSync(); }), poll_(deps_.clock->createTimer()) {
    RealtimeManager &realtime = *deps_.realtime;
    if (deps_.desktopShell)
        realtime.configureResync(kDesktopResyncCap);
    subscriptions_.push_back(
        realtime.onEvent(WS_EVENT_IM_OUTBOX.toString(), [this](const QJsonValue &data, const WsEnvelope &) {
            try {
                handleOutboxEvent(readImOutboxEvent(data));
            } catch (const ValidationError &) {
                // Acknowledged already; a record we cannot read changes nothing.
            }
        }));
    // A friend request may add or remove a partner, so the list is synced on
    // it and on every resync pass.
    const auto friendsChanged = [this] {
        if (signedIn())
            scheduleListSync();
    };
    subscriptions_.push_back(realtime.onEvent(WS_EVENT_FRIEND_REQUEST_UPDATED.toString(),
                                              [friendsChanged](const QJsonValue &, const WsEnvelope &) { friendsChanged(); }));
    subscriptions_.push_back(realtime.subscribeResyncPass(friendsChanged));
    // The routes and the session callback check this pointer before use, because they may be
    // called or resumed when the object is gone.
    QPointer<MessagingLifecycle> self(this);
    subscriptions_.push_back(
        realtime.subscribeResync([self](ResyncRequest) { return runListRoute(self); }, u"list"_s));
    subscriptions_.push_back(realtime.subscribeResync(
        [self](ResyncRequest request) { return runWarmRoute(self, request.full); }, u"warm"_s));

    // Repeats until stopped; it is started on sign-in and not here.
    poll_->setSingleShot(false);
    QObject::connect(poll_.get(), &Timer::timeout, this, [this] { pollWhileNotReady(); });

    unsubscribeSession_ = deps_.auth->subscribeSession([self](const SessionChange &change) -> std::optional<QCoro::Task<>> {
        if (self)
            self->onSessionChanged(change.session ? change.session->userNo : QString());
        return std::nullopt;
    });
    // Picks up a session that existed before the subscription. If that one was already reported,
    // the equal user number makes this call do nothing.
    if (const auto &session = deps_.auth->getSession())
        onSessionChanged(session->userNo);
}

MessagingLifecycle::~MessagingLifecycle() {
    if (unsubscribeSession_)
        unsubscribeSession_();
}

QCoro::Task<bool> MessagingLifecycle::runListRoute(QPointer<MessagingLifecycle> self) {
    if (!self)
        co_return false;
    // A catch-up: the answer of a load under way or just made will do.
    auto sync = self->deps_.list->syncLatest(ReadFreshness::Current);
    co_return co_await std::move(sync);
}

QCoro::Task<bool> MessagingLifecycle::runWarmRoute(QPointer<MessagingLifecycle> self, bool full) {
    if (!self)
        co_return false;
    auto warm = self->deps_.warmer->warm(full);
    co_return co_await std::move(warm);
}

void MessagingLifecycle::onSessionChanged(const QString &userNo) {
    // A repeated report of the same user must not drop the caches or the running connection.
    if (userNo == userNo_)
        return;
    // Read before userNo_ is overwritten. From "" to "7" nothing is cleared and the line connects;
    // from "7" to "8" the state is cleared first; from "7" to "" it is cleared and the line
    // closes.
    const bool switched = !userNo_.isEmpty();
    userNo_ = userNo;
    // A sync still waiting was requested for the previous account.
    listSync_.cancel();
    if (switched || userNo.isEmpty()) {
        deps_.list->reset();
        deps_.groups->invalidate(true);
        deps_.cache->clearAll();
        deps_.warmer->reset();
    }
    if (userNo.isEmpty()) {
        poll_->stop();
        deps_.realtime->close(u"logout"_s);
        return;
    }
    // Closed before connecting, so that the line does not carry on with the previous account's
    // connection.
    deps_.realtime->close(u"switch"_s);
    deps_.realtime->connect();
    poll_->start(kNotReadyPollMs);
    [[maybe_unused]] auto first = deps_.list->syncLatest(ReadFreshness::Current);
}

void MessagingLifecycle::applyIncoming(const ImMessage &record, bool mayCount) {
    // The record still updates the list here, only without raising the unread count.
    if (!mayCount) {
        deps_.list->applyIncomingMessage(record, false);
        return;
    }
    // With the own participant id at hand the sender can be compared at once, with no request.
    if (const auto mine = deps_.cache->myParticipantId(record.conversationId)) {
        deps_.list->applyIncomingMessage(record, record.senderParticipantId != *mine);
        return;
    }
    if (!deps_.participants) {
        deps_.list->applyIncomingMessage(record, true);
        return;
    }
    // The record reaches the list only once the lookup has ended. The user number goes along by
    // value, so that a change of account in the meantime shows.
    countAfterLookup(QPointer(this), record, userNo_);
}

QCoro::Task<> MessagingLifecycle::countAfterLookup(QPointer<MessagingLifecycle> self, ImMessage record,
                                                   QString userNo) {
    std::optional<ImParticipantList> participants;
    try {
        // The coroutine runs up to its first wait within the call from applyIncoming(), so `self`
        // is still valid here; after the wait it has to be checked again.
        auto call = self->deps_.participants->listParticipants(record.conversationId);
        participants = co_await std::move(call);
    } catch (...) {
        // Not knowing who we are there, the record counts as someone else's.
    }
    // A record of the earlier account must not enter the list of the one signed in now.
    if (!self || self->userNo_ != userNo)
        co_return;
    ConversationCachePort &cache = *self->deps_.cache;
    // applyIncoming() asks the cache for the own participant id before it starts a lookup, so the
    // answer is handed over for later records.
    if (participants)
        cache.seedParticipants(record.conversationId, participants->myParticipantId, participants->participants);
    const bool own = participants && record.senderParticipantId == participants->myParticipantId;
    // Whether the conversation is open is asked again, since the user may have opened it during
    // the lookup.
    self->deps_.list->applyIncomingMessage(record, !own && !cache.isOpen(record.conversationId));
}

void MessagingLifecycle::scheduleListSync() {
    listSync_.call();
}

void MessagingLifecycle::runListSync() {
    if (signedIn())
        [[maybe_unused]] auto sync = deps_.list->syncLatest();
}

void MessagingLifecycle::pollWhileNotReady() {
    // Stands in for the events that do not arrive while the line is not ready. Going through the
    // debouncer merges the poll with other sync requests.
    if (signedIn() && deps_.realtime->getStatus() != RealtimeStatus::Ready)
        scheduleListSync();
}

void MessagingLifecycle::notifyNetworkOnline() {
    deps_.realtime->requestResync();
    const qint64 now = deps_.clock->monotonicMs();
    // -1 means no reconnect was forced yet. Without the test for it, a first call at 1,000 ms
    // would give a gap of 1,001 and be refused. After one at 10,000 ms, a call at 12,000 is
    // skipped and one at 13,000 reconnects.
    if (!signedIn() || (lastForcedReconnectMs_ >= 0 && now - lastForcedReconnectMs_ < kReconnectGapMs))
        return;
    lastForcedReconnectMs_ = now;
    deps_.realtime->connect({.force = true});
}

void MessagingLifecycle::handleOutboxEvent(const ImOutboxEvent &event) {
    using T = ImOutboxEventType;
    const T type = event.eventType.value;
    ConversationCachePort &cache = *deps_.cache;
    if (type == T::ParticipantNotificationSettingsUpdated) {
        const auto settings = tryRead(
            [](const ImOutboxEvent &e) { return readConversationNotificationSettingsResponse(e.payload); }, event);
        // The event may leave its conversation empty; if it names one, it has to match the
        // payload, or the settings are ignored.
        if (settings && signedIn()
            && (event.conversationId.isEmpty() || event.conversationId == settings->conversationId)) {
            deps_.list->applyNotificationSettings(settings->conversationId, settings->notificationSettings);
            scheduleListSync();
        }
        return;
    }
    if (type == T::AssistantReplySkipped) {
        const auto notice = tryRead(readReplySkippedNotice, event);
        if (notice && deps_.settleAgentReplying && !event.conversationId.isEmpty()
            && !cache.isOpen(event.conversationId))
            deps_.settleAgentReplying(event.conversationId, notice->queryImMessageId);
        return;
    }

    // An edit that only concerns media still updates the cache and the list below, but requests no
    // sync and no warming.
    const bool mediaOnlyEdit = type == T::MessageEdited && readEditNotice(event).mediaOnly;
    // A full record is preferred; the notices below are read only when the event carries none.
    if (const auto record = outboxMessage(event)) {
        // Reactions go to the cache alone; the list is not told of them.
        if (type == T::MessageReactionsUpdated) {
            cache.mergeReactions(*record);
        } else {
            cache.mergeRecord(*record);
            // Only a newly accepted, non-terminal message in a closed conversation may count as
            // unread. An edit or a recall with its record reaches the list with false, so it does
            // not raise the count.
            applyIncoming(*record, type == T::MessageAccepted && !cache.isOpen(record->conversationId)
                                       && !record->isTerminal());
        }
    } else if (type == T::MessageRecalled) {
        // The list is not touched here; it catches up through the sync requested below.
        if (const auto notice = tryRead(readRecallNotice, event))
            cache.mergeRecord(recallStub(*notice));
    } else if (type == T::MessageDeleted) {
        // Both kinds handled here affect this account's view only; for any other kind the cache
        // stays as it is and just the sync follows.
        if (const auto notice = tryRead(readDeletionNotice, event)) {
            if (notice->kind.value == ImDeletionKind::DeleteForMe)
                cache.removeMessages(notice->conversationId, notice->messageIds);
            else if (notice->kind.value == ImDeletionKind::ClearForMe)
                cache.clearConversation(notice->conversationId);
        }
    }

    if (!schedulesListSync(type) || mediaOnlyEdit)
        return;
    scheduleListSync();
    // Without a conversation id there is nothing to add to the warm set, so the warm route is
    // triggered as for a resync.
    if (event.conversationId.isEmpty()) {
        deps_.realtime->triggerRoute(u"warm"_s, u"resync"_s);
    } else if (!cache.isOpen(event.conversationId)) {
        // Added before the trigger, so that the warm pass it starts can already find the
        // conversation. An open conversation is left out of warming.
        deps_.warmer->addToWarmSet(event.conversationId);
        deps_.realtime->triggerRoute(u"warm"_s, u"ws"_s);
    }
}

} // namespace plix
