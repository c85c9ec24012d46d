#pragma once

#include "core/async/debouncer.h"
#include "core/realtime/subscription.h"
#include "core/im/im_outbox_event.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace plix {

class AuthController;
class Clock;
class ConversationCachePort;
class ConversationListStore;
class ConversationWarmer;
class GroupListStore;
class ImParticipantsApi;
class RealtimeManager;
class Timer;
struct ImMessage;

struct MessagingLifecycleDeps {
    AuthController *auth = nullptr;          // required
    RealtimeManager *realtime = nullptr;     // required
    ConversationListStore *list = nullptr;   // required
    GroupListStore *groups = nullptr;        // required
    ConversationCachePort *cache = nullptr;  // required
    ConversationWarmer *warmer = nullptr;    // required
    Clock *clock = nullptr;                  // required
    // In the desktop shell the resync attempts are capped.
    bool desktopShell = true;
    // Asked for this account's participant in a conversation whose
    // participants are not known yet; without it such records count unread.
    ImParticipantsApi *participants = nullptr;
    // The agent chose not to answer `queryImMessageId`: settle the "is
    // replying" indicator of a conversation that is not open.
    std::function<void(const QString &conversationId, const QString &queryImMessageId)> settleAgentReplying;
};

// The application side of the realtime line for messaging: connects on
// sign-in and closes on sign-out, routes "im.outbox" events into the
// conversation cache and the list, debounces list syncs, warms closed
// conversations, and keeps syncing while the line is not ready.
class MessagingLifecycle final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kListSyncDebounceMs = 800;
    static constexpr qint64 kNotReadyPollMs = 15'000;
    static constexpr qint64 kReconnectGapMs = 3'000;
    static constexpr int kDesktopResyncCap = 10;

    explicit MessagingLifecycle(MessagingLifecycleDeps deps, QObject *parent = nullptr);
    ~MessagingLifecycle() override;

    // The list sync runs once, 800 ms after the last request.
    void scheduleListSync();
    bool isListSyncPending() const { return listSync_.isPending(); }
    // The network came back: resync, and reconnect at most every 3 s.
    void notifyNetworkOnline();
    void handleOutboxEvent(const ImOutboxEvent &event);

private:
    // Coroutines keep `self` in their own frame: a route may be dropped
    // while its attempt runs.
    static QCoro::Task<bool> runListRoute(QPointer<MessagingLifecycle> self);
    static QCoro::Task<bool> runWarmRoute(QPointer<MessagingLifecycle> self, bool full);
    static QCoro::Task<> countAfterLookup(QPointer<MessagingLifecycle> self, ImMessage record, QString userNo);
    void onSessionChanged(const QString &userNo);
    // A new record reaches the list; it counts unread unless this account
    // sent it (from this device or another).
    void applyIncoming(const ImMessage &record, bool mayCount);
    void runListSync();
    void pollWhileNotReady();
    bool signedIn() const { return !userNo_.isEmpty(); }

    MessagingLifecycleDeps deps_;
    Debouncer listSync_;
    std::unique_ptr<Timer> poll_;
    QString userNo_;
    qint64 lastForcedReconnectMs_ = -1;
    std::function<void()> unsubscribeSession_;
    std::vector<Subscription> subscriptions_;
};

} // namespace plix
