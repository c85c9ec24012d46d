#pragma once

#include "core/realtime/realtime_socket.h"

#include <memory>

class QWebSocket;

namespace plix {

class Clock;
class Timer;

// The realtime socket over QWebSocket. It absorbs Qt 6.4's habits:
// `disconnected` may come before `error`, `error` may fire twice, and a
// failed opening may end with either or both; users see one errorOccurred at
// most and exactly one closed. Incoming messages and frames are bounded, and
// binary messages are dropped. The QWebSocket is made once the TLS backend
// has loaded, so that opening never blocks the UI thread on it.
class QtRealtimeSocket final : public RealtimeSocket {
public:
    static constexpr quint64 kMaxIncomingMessageBytes = 1024 * 1024;
    static constexpr quint64 kMaxIncomingFrameBytes = 1024 * 1024;
    // How long a closing socket may wait for the peer before it is aborted.
    static constexpr qint64 kCloseLingerMs = 5'000;

    QtRealtimeSocket(QUrl url, QStringList protocols, Clock &clock);
    ~QtRealtimeSocket() override;

    void open() override;
    bool send(const QString &text) override;
    void close(int code, const QString &reason) override;

private:
    void openSocket();
    void onError();
    void finishIfUnconnected();
    void finish();
    void dispose();

    QUrl url_;
    QStringList protocols_;
    std::unique_ptr<QWebSocket> socket_; // from open() on
    std::unique_ptr<Timer> lingerTimer_;
    bool opened_ = false;
    bool errorReported_ = false;
    bool refusedForToken_ = false; // the upgrade got HTTP 401
    bool finished_ = false; // closed() emitted or close() called
    bool disposing_ = false;
};

// The factory the application hands to the realtime client.
RealtimeSocketFactory qtRealtimeSocketFactory(Clock &clock);

} // namespace plix
