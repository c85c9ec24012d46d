#pragma once

#include "core/realtime/realtime_client.h"

#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace plix {

class AppActivitySource;
class Clock;
class RealtimeManagerImpl;
class RealtimeTokenSource;

struct RealtimeManagerDeps {
    // Builds a connection object that reports to `callbacks`
    // (createAppRealtimeClient in the application).
    std::function<std::unique_ptr<RealtimeClient>(RealtimeClientCallbacks callbacks)> createClient;
    Clock *clock = nullptr;
    // A new token reconnects a line that is down for want of a valid one; a
    // refused token asks it for a fresh one.
    RealtimeTokenSource *tokens = nullptr;
    // Foreground and background reach the line; coming back to the
    // foreground reconnects and resyncs.
    AppActivitySource *activity = nullptr;
    // True while the network is known to be down.
    std::function<bool()> isNetworkKnownDown;
    // Analytics sink; the desktop build has none.
    std::function<void(const QString &event, const QVariantMap &properties)> track;
};

struct ResyncRequest {
    int attempt = 0;
    // A "resync" trigger reached the route since its previous attempt began.
    bool full = false;
};

using ResyncRun = std::function<QCoro::Task<bool>(ResyncRequest request)>;

// The process-wide owner of the realtime line. It knows no feature: features
// subscribe here once, to the event names they handle, and their
// registrations outlive connection objects, reconnections and account
// switches. Status changes drive the resync routes.
class RealtimeManager {
public:
    explicit RealtimeManager(RealtimeManagerDeps deps);
    ~RealtimeManager();
    RealtimeManager(const RealtimeManager &) = delete;
    RealtimeManager &operator=(const RealtimeManager &) = delete;

    void connect(RealtimeConnectOptions options = {});
    // "background" stays "background" for the cancel subscribers; any other
    // reason is passed on as "logout".
    void close(const QString &reason = QStringLiteral("logout"));
    RealtimeStatus getStatus() const;
    void setAppState(AppState state);

    Subscription subscribeStatus(std::function<void(RealtimeStatus)> listener);
    // The pushed events of one name, from whichever connection object is
    // current; a handler that throws is logged and the others still run.
    Subscription onEvent(const QString &event, RealtimeEventHandler handler);

    // Throws RealtimeNotReadyError without a connection object.
    QCoro::Task<RealtimeAck> sendEvent(QString event, QJsonValue data, SendEventOptions options = {});

    // `run` resolves false (or throws) when an attempt failed.
    Subscription subscribeResync(ResyncRun run, const QString &route = QStringLiteral("other"));
    Subscription subscribeRetryNow(std::function<void()> listener);
    // Every resync pass (a reconnection, a return to the foreground, a
    // request), after the routes were triggered: for features that refresh
    // whole views rather than run a route.
    Subscription subscribeResyncPass(std::function<void()> listener);
    Subscription subscribeCancel(std::function<void(const QString &reason)> listener);
    void triggerRoute(const QString &route, const QString &trigger);
    // Retry now, then a resync throttled to one per 3 s.
    void requestResync();
    void notifySendSucceeded();
    bool canAttemptSync() const;
    void configureResync(std::optional<int> maxAttempts);
    std::optional<int> getSyncMaxAttempts() const;

private:
    std::unique_ptr<RealtimeManagerImpl> impl_;
};

} // namespace plix
