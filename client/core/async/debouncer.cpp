/*
 * Turns a burst of calls into one run of the action by restarting a timer on each call.
 * burstStartMs_ is the time of the burst's first call, and a negative value means that nothing is
 * pending.
 */
#include "core/async/debouncer.h"

namespace plix {

Debouncer::Debouncer(Clock &clock, qint64 waitMs, std::function<void()> action, qint64 maxWaitMs)
    : clock_(clock), waitMs_(qMax<qint64>(0, waitMs)), maxWaitMs_(maxWaitMs), action_(std::move(action)),
      timer_(clock.createTimer()) {
    QObject::connect(timer_.get(), &Timer::timeout, timer_.get(), [this] { fire(); });
}

void Debouncer::call() {
    const qint64 now = clock_.monotonicMs();
    if (burstStartMs_ < 0)
        burstStartMs_ = now;
    qint64 deadline = now + waitMs_;
    // With a wait of 300 and a maximum of 1000, a call 900 ms into the burst gets min(1200, 1000),
    // so the timer runs for 100 ms.
    if (maxWaitMs_ >= 0)
        deadline = qMin(deadline, burstStartMs_ + maxWaitMs_);
    timer_->start(deadline - now);
}

void Debouncer::cancel() {
    timer_->stop();
    burstStartMs_ = -1;
}

bool Debouncer::flush() {
    if (!isPending())
        return false;
    timer_->stop();
    fire();
    return true;
}

void Debouncer::fire() {
    // Cleared first: the action may call again, or destroy this debouncer.
    burstStartMs_ = -1;
    action_();
}

} // namespace plix
