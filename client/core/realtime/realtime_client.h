#pragma once

#include "core/realtime/realtime_socket.h"
#include "core/realtime/realtime_status.h"
#include "core/realtime/subscription.h"
#include "core/realtime/ws_envelope.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonValue>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace plix {

class Clock;
class RealtimeClientImpl;

// What the owner of a connection object hears about besides the events it
// registers for by name. A callback that throws is logged and ignored.
struct RealtimeClientCallbacks {
    std::function<void(RealtimeStatus)> onStatusChange;
    // The service refused the line for want of a valid token: a fresh one
    // is wanted now (the line keeps retrying with its back-off meanwhile).
    std::function<void()> onTokenRefused;
};

struct RealtimeClientConfig {
    // Read anew at every connection attempt.
    std::function<QUrl()> wsUrl;
    // The current access token; empty when signed out.
    std::function<QString()> getAccessToken;
    RealtimeSocketFactory socketFactory;
    Clock *clock = nullptr;
    // Appended to the URL when not empty.
    QString clientType;
    // Appended to the URL: the line may carry AI-companion change events.
    bool imBigOctopus = false;
    // Keep measuring silence while the application is in the background.
    bool livenessInBackground = false;
    // Events the server expects acknowledged as they arrive (with the frame's
    // msgId), whether or not anything reads them.
    QStringList acknowledgedOnReceipt;
    // A pushed event reaches its handlers only when this accepts it; every
    // event does when it is not set.
    std::function<bool(const WsEnvelope &frame)> acceptsEvent;
    RealtimeClientCallbacks callbacks;
};

struct RealtimeConnectOptions {
    bool force = false;
};

struct SendEventOptions {
    // Ack time-out; the default applies when absent or not positive.
    std::optional<qint64> timeoutMs;
};

struct RealtimeAck {
    std::optional<qint64> seq;
    std::optional<qint64> ts;
};

using RealtimeEventHandler = std::function<void(const QJsonValue &data, const WsEnvelope &frame)>;

// One realtime connection object: opening with the token in the subprotocol
// list, heartbeat and liveness, reconnection with back-off, published events
// with acknowledgement, and dispatch of pushed events to the handlers of
// their name. Callbacks and handlers may call any method, but must not
// destroy the object they are called by (the manager defers that).
class RealtimeClient {
public:
    explicit RealtimeClient(RealtimeClientConfig config);
    ~RealtimeClient();
    RealtimeClient(const RealtimeClient &) = delete;
    RealtimeClient &operator=(const RealtimeClient &) = delete;

    // Opens unless already connecting or connected; `force` drops the
    // current socket first. Either way the back-off starts again at 1 s.
    void connect(RealtimeConnectOptions options = {});
    // Closes for good (until the next connect); pending events fail with
    // RealtimeDisconnectedError.
    void close();
    RealtimeStatus getStatus() const;
    // True while the line is down for want of a valid token: none was there,
    // it was not usable, or the service refused the last one.
    bool waitsForToken() const;
    void setAppState(AppState state);

    // Publishes one event and waits for its ack. Throws RealtimeNotReadyError,
    // RealtimeNackError, RealtimeTimeoutError or RealtimeDisconnectedError.
    QCoro::Task<RealtimeAck> sendEvent(QString event, QJsonValue data, SendEventOptions options = {});

    Subscription onEvent(const QString &event, RealtimeEventHandler handler);
    Subscription onStatusChange(std::function<void(RealtimeStatus)> listener);

private:
    std::unique_ptr<RealtimeClientImpl> impl_;
};

std::unique_ptr<RealtimeClient> createRealtimeClient(RealtimeClientConfig config);

} // namespace plix
