/*
 * Supplies real time: a monotonic count for measuring intervals, wall time since the epoch, and
 * timers backed by QTimer. The timers forward QTimer's timeout as Timer's own signal.
 */
#include "core/time/clock.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>

#include <chrono>

namespace plix {
namespace {

class SystemTimer final : public Timer {
public:
    explicit SystemTimer(QObject *parent) : Timer(parent) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &Timer::timeout);
    }
    void start(qint64 intervalMs) override {
        // A negative interval, such as one computed from a deadline already past, becomes 0 and
        // fires once control returns to the event loop.
        timer_.start(std::chrono::milliseconds(qMax<qint64>(0, intervalMs)));
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    void setSingleShot(bool singleShot) override { timer_.setSingleShot(singleShot); }
    bool isSingleShot() const override { return timer_.isSingleShot(); }

private:
    QTimer timer_;
};

qint64 steadyNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Monotonic time counts from construction, so values from two SystemClock objects must not be
// compared.
SystemClock::SystemClock() : origin_(steadyNowMs()) {}

qint64 SystemClock::monotonicMs() const {
    return steadyNowMs() - origin_;
}

// Follows the system's clock and can jump either way when that is adjusted; use monotonicMs() for
// durations.
qint64 SystemClock::wallMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

std::unique_ptr<Timer> SystemClock::createTimer(QObject *parent) {
    return std::make_unique<SystemTimer>(parent);
}

SystemClock &SystemClock::instance() {
    static SystemClock clock;
    return clock;
}

} // namespace plix
