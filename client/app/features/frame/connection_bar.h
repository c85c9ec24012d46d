#pragma once

#include "core/realtime/realtime_status.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace plix {
class Clock;
class NetworkWatch;
class Timer;
}

namespace plix::app {

// What the quiet bar over the tab frame says of the connection: nothing while
// the realtime line is ready (or signed out), "Connecting…" once a line that
// is down stayed down past a short grace, "Waiting for network" while the
// system knows there is none, and "Couldn't reach Plix" with Retry once
// reconnecting has gone on for a while.
class ConnectionBar final : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString textKey READ textKey NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)

public:
    enum class State { Hidden, Connecting, WaitingForNetwork, Unreachable };
    Q_ENUM(State)

    // A reconnection shorter than this shows nothing.
    static constexpr qint64 kGraceMs = 1'500;
    // Down this long (since the line was last ready or Retry) is "Couldn't reach".
    static constexpr qint64 kUnreachableMs = 10'000;

    // `retry` reconnects the line now; `clock` and `network` outlive the bar.
    ConnectionBar(Clock &clock, NetworkWatch &network, std::function<void()> retry, QObject *parent = nullptr);
    ~ConnectionBar() override;

    State state() const { return state_; }
    QString textKey() const;
    bool canRetry() const { return state_ == State::Unreachable; }

    void setLineStatus(RealtimeStatus status);
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    void update();

    Clock &clock_;
    NetworkWatch &network_;
    std::function<void()> retry_;
    std::unique_ptr<Timer> next_;
    RealtimeStatus line_ = RealtimeStatus::Idle;
    qint64 downSinceMs_ = -1; // -1 while the line is ready or idle
    bool retried_ = false;    // after Retry or the network's return, "Connecting…" at once
    State state_ = State::Hidden;
};

} // namespace plix::app
