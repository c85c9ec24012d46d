#include "core/inbox/messaging_lifecycle.h"

#include "core/im/im_readers.h"
#include "core/inbox/conversation_cache.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/conversation_warmer.h"
#include "core/messages/message_schema.h"
#include "core/realtime/realtime_manager.h"
#include "core/session/auth_controller.h"
#include "core/time/clock.h"

#include <QtCore/QJsonArray>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

bool schedulesListSync(const QString &type) {
    static const QStringList types = {u"MESSAGE_ACCEPTED"_s,   u"MESSAGE_EDITED"_s,     u"MESSAGE_RECALLED"_s,
                                      u"MESSAGE_DELETED"_s,    u"CONVERSATION_CREATED"_s, u"PARTICIPANT_ADDED"_s,
                                      u"PARTICIPANT_LEFT"_s};
    return types.contains(type);
}

// A recall announced without its record: a stub that hides the message.
std::optional<ImMessage> recallStub(const ImOutboxEvent &event) {
    const QJsonObject &p = event.payload;
    const QJsonValue conversationId = p.value(u"conversationId"_s).isString() ? p.value(u"conversationId"_s)
                                                                             : QJsonValue(event.conversationId);
    if (!conversationId.isString() || conversationId.toString().isEmpty() || !p.value(u"messageId"_s).isString() ||
        !p.value(u"conversationSeq"_s).isDouble())
        return std::nullopt;
    ImMessage stub;
    stub.conversationId = conversationId.toString();
    stub.messageId = p.value(u"messageId"_s).toString();
    stub.conversationSeq = qint64(p.value(u"conversationSeq"_s).toDouble());
    stub.messageType = u"TEXT"_s;
    if (p.value(u"currentVersion"_s).isDouble())
        stub.currentVersion = qint64(p.value(u"currentVersion"_s).toDouble());
    stub.displayStatus = DisplayStatus::Recalled;
    return stub;
}

} // namespace

MessagingLifecycle::MessagingLifecycle(MessagingLifecycleDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps)),
      listSync_(*deps_.clock, kListSyncDebounceMs, [this] { runListSync(); }), poll_(deps_.clock->createTimer()) {
    RealtimeManager &realtime = *deps_.realtime;
    if (deps_.desktopShell)
        realtime.configureResync(kDesktopResyncCap);
    subscriptions_.push_back(realtime.subscribe([this](const ImOutboxEvent &event) { handleOutboxEvent(event); }));
    subscriptions_.push_back(realtime.subscribeFriendRequestUpdated([this] {
        if (signedIn())
            scheduleListSync();
    }));
    QPointer<MessagingLifecycle> self(this);
    subscriptions_.push_back(
        realtime.subscribeResync([self](ResyncRequest) { return runListRoute(self); }, u"list"_s));
    subscriptions_.push_back(realtime.subscribeResync(
        [self](ResyncRequest request) { return runWarmRoute(self, request.full); }, u"warm"_s));

    poll_->setSingleShot(false);
    QObject::connect(poll_.get(), &Timer::timeout, this, [this] { pollWhileNotReady(); });

    unsubscribeSession_ = deps_.auth->subscribeSession([self](const SessionChange &change) -> std::optional<QCoro::Task<>> {
        if (self)
            self->onSessionChanged(change.session ? change.session->userNo : QString());
        return std::nullopt;
    });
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
    auto sync = self->deps_.list->syncLatest();
    co_return co_await std::move(sync);
}

QCoro::Task<bool> MessagingLifecycle::runWarmRoute(QPointer<MessagingLifecycle> self, bool full) {
    if (!self)
        co_return false;
    auto warm = self->deps_.warmer->warm(full);
    co_return co_await std::move(warm);
}

void MessagingLifecycle::onSessionChanged(const QString &userNo) {
    if (userNo == userNo_)
        return;
    const bool switched = !userNo_.isEmpty();
    userNo_ = userNo;
    listSync_.cancel();
    if (switched || userNo.isEmpty()) {
        deps_.list->reset();
        deps_.groups->invalidate(true);
    }
    if (userNo.isEmpty()) {
        poll_->stop();
        deps_.realtime->close(u"logout"_s);
        return;
    }
    deps_.realtime->close(u"switch"_s);
    deps_.realtime->connect();
    poll_->start(kNotReadyPollMs);
    [[maybe_unused]] auto first = deps_.list->syncLatest();
}

void MessagingLifecycle::scheduleListSync() {
    listSync_.call();
}

void MessagingLifecycle::runListSync() {
    if (signedIn())
        [[maybe_unused]] auto sync = deps_.list->syncLatest();
}

void MessagingLifecycle::pollWhileNotReady() {
    if (signedIn() && deps_.realtime->getStatus() != RealtimeStatus::Ready)
        scheduleListSync();
}

void MessagingLifecycle::notifyNetworkOnline() {
    deps_.realtime->requestResync();
    const qint64 now = deps_.clock->monotonicMs();
    if (!signedIn() || (lastForcedReconnectMs_ >= 0 && now - lastForcedReconnectMs_ < kReconnectGapMs))
        return;
    lastForcedReconnectMs_ = now;
    deps_.realtime->connect({.force = true});
}

void MessagingLifecycle::handleOutboxEvent(const ImOutboxEvent &event) {
    const QString &type = event.eventType;
    const QJsonObject &payload = event.payload;
    if (type == u"PARTICIPANT_NOTIFICATION_SETTINGS_UPDATED"_s) {
        try {
            const auto settings = readConversationNotificationSettingsResponse(payload);
            if (signedIn() && (event.conversationId.isEmpty() || event.conversationId == settings.conversationId)) {
                deps_.list->applyNotificationSettings(settings.conversationId, settings.notificationSettings);
                scheduleListSync();
            }
        } catch (const ValidationError &) {
        }
        return;
    }

    ConversationCachePort &cache = *deps_.cache;
    if (type == u"ASSISTANT_REPLY_SKIPPED"_s) {
        const QString queryId = payload.value(u"queryImMessageId"_s).toString();
        if (deps_.settleAgentReplying && !event.conversationId.isEmpty() && !queryId.isEmpty() &&
            !cache.isOpen(event.conversationId))
            deps_.settleAgentReplying(event.conversationId, queryId);
        return;
    }
    const bool mediaOnlyEdit = type == u"MESSAGE_EDITED"_s && payload.contains(u"mediaChanged"_s);
    if (const auto record = tryReadImMessage(payload.value(u"message"_s))) {
        if (type == u"MESSAGE_REACTIONS_UPDATED"_s) {
            cache.mergeReactions(*record);
        } else {
            cache.mergeRecord(*record);
            const bool counts = type == u"MESSAGE_ACCEPTED"_s && !cache.isOpen(record->conversationId) &&
                                !(deps_.isOwnMessage && deps_.isOwnMessage(*record)) && !record->isTerminal();
            deps_.list->applyIncomingMessage(*record, counts);
        }
    } else if (type == u"MESSAGE_RECALLED"_s) {
        if (const auto stub = recallStub(event))
            cache.mergeRecord(*stub);
    } else if (type == u"MESSAGE_DELETED"_s) {
        const QString id = payload.value(u"conversationId"_s).toString(event.conversationId);
        const QString kind = payload.value(u"kind"_s).toString();
        if (kind == u"DELETE_FOR_ME"_s) {
            QStringList ids;
            for (const QJsonValue &value : payload.value(u"messageIds"_s).toArray())
                ids.append(value.toString());
            cache.removeMessages(id, ids);
        } else if (kind == u"CLEAR_FOR_ME"_s) {
            cache.clearConversation(id);
        }
    }

    if (!schedulesListSync(type) || mediaOnlyEdit)
        return;
    scheduleListSync();
    if (event.conversationId.isEmpty()) {
        deps_.realtime->triggerRoute(u"warm"_s, u"resync"_s);
    } else if (!cache.isOpen(event.conversationId)) {
        deps_.warmer->addToWarmSet(event.conversationId);
        deps_.realtime->triggerRoute(u"warm"_s, u"ws"_s);
    }
}

} // namespace plix
