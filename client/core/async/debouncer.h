#pragma once

#include "core/time/clock.h"

#include <functional>
#include <memory>

namespace plix {

// Trailing debounce: `action` runs once `waitMs` have passed without a call.
// With `maxWaitMs` (>= 0) a stream of calls still runs it at most that long
// after the first call of a burst. The clock must outlive the debouncer.
class Debouncer {
public:
    Debouncer(Clock &clock, qint64 waitMs, std::function<void()> action, qint64 maxWaitMs = -1);
    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    void call();
    // Drops the pending run.
    void cancel();
    // Runs the pending run now; false when none was pending.
    bool flush();
    bool isPending() const { return burstStartMs_ >= 0; }

private:
    void fire();

    Clock &clock_;
    qint64 waitMs_;
    qint64 maxWaitMs_;
    std::function<void()> action_;
    std::unique_ptr<Timer> timer_;
    qint64 burstStartMs_ = -1;
};

} // namespace plix
