/*
 * Drives timers from a simulated clock instead of an event loop. Starting a timer records its
 * deadline and puts it in the clock's running list; advance() then steps from deadline to
 * deadline, emitting timeouts synchronously on the caller's stack. The clock and its timers point
 * at each other, so each destructor unhooks its own side and either may be destroyed first.
 */
#include "core/time/manual_clock.h"

#include <algorithm>

namespace plix {

ManualClock::ManualClock(qint64 startWallMs, qint64 startMonotonicMs)
    : monotonic_(startMonotonicMs), wall_(startWallMs) {}

ManualClock::~ManualClock() {
    // Timers belong to their callers and can outlive the clock. With clock_ cleared, a later
    // start() does nothing and the timer's destructor skips the lists.
    for (ManualTimer *timer : std::as_const(created_)) {
        timer->active_ = false;
        timer->clock_ = nullptr;
    }
}

std::unique_ptr<Timer> ManualClock::createTimer(QObject *parent) {
    auto timer = std::make_unique<ManualTimer>(this, parent);
    created_.append(timer.get());
    return timer;
}

void ManualClock::arm(ManualTimer *timer) {
    // Removing first keeps a restarted timer from being listed twice. The new sequence number also
    // moves it behind timers already armed for the same deadline.
    disarm(timer);
    timer->order_ = ++sequence_;
    timers_.append(timer);
}

void ManualClock::disarm(ManualTimer *timer) {
    timers_.removeIf([timer](const QPointer<ManualTimer> &t) { return t.isNull() || t == timer; });
}

int ManualClock::activeTimerCount() const {
    return int(std::count_if(timers_.cbegin(), timers_.cend(), [](const auto &t) { return t && t->active_; }));
}

qint64 ManualClock::nextDeadline() const {
    qint64 best = -1;
    for (const auto &t : timers_) {
        if (t && t->active_ && (best < 0 || t->deadline_ < best))
            best = t->deadline_;
    }
    return best;
}

void ManualClock::advance(qint64 ms) {
    const qint64 target = monotonic_ + qMax<qint64>(0, ms);
    for (;;) {
        ManualTimer *due = nullptr;
        for (const auto &t : std::as_const(timers_)) {
            if (!t || !t->active_ || t->deadline_ > target)
                continue;
            if (!due || t->deadline_ < due->deadline_ || (t->deadline_ == due->deadline_ && t->order_ < due->order_))
                due = t;
        }
        if (!due)
            break;
        // Time moves to the deadline before the signal, so a slot reads the moment its timer was
        // due and timers it starts count from there. From 1,000,000, advance(1000) fires a
        // repeating 400 ms timer at 1,000,400 and 1,000,800, then stops at 1,001,000.
        wall_ += due->deadline_ - monotonic_;
        monotonic_ = due->deadline_;
        if (due->singleShot_) {
            due->active_ = false;
            disarm(due);
        } else {
            // A zero interval would fire forever within one advance.
            due->deadline_ = monotonic_ + qMax<qint64>(1, due->interval_);
            due->order_ = ++sequence_;
        }
        // Emitted last because a slot may restart, stop or delete the timer; `due` is not touched
        // afterwards, and the next round searches the list afresh.
        emit due->timeout();
    }
    wall_ += target - monotonic_;
    monotonic_ = target;
}

ManualTimer::ManualTimer(ManualClock *clock, QObject *parent) : Timer(parent), clock_(clock) {}

ManualTimer::~ManualTimer() {
    if (clock_) {
        clock_->disarm(this);
        clock_->created_.removeOne(this);
    }
}

void ManualTimer::start(qint64 intervalMs) {
    if (!clock_)
        return;
    interval_ = qMax<qint64>(0, intervalMs);
    deadline_ = clock_->monotonic_ + interval_;
    active_ = true;
    clock_->arm(this);
}

void ManualTimer::stop() {
    active_ = false;
    if (clock_)
        clock_->disarm(this);
}

} // namespace plix
