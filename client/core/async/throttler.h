#pragma once

#include "core/time/clock.h"

#include <functional>
#include <memory>

namespace plix {

// Runs `action` at most once per `intervalMs`. With `leading`, a call outside
// a window runs at once and opens a window; calls inside a window are merged
// into one trailing run at its end (with `trailing`), which opens the next
// window. The clock must outlive the throttler.
class Throttler {
public:
    struct Options {
        bool leading = true;
        bool trailing = true;
    };

    Throttler(Clock &clock, qint64 intervalMs, std::function<void()> action, Options options);
    Throttler(Clock &clock, qint64 intervalMs, std::function<void()> action)
        : Throttler(clock, intervalMs, std::move(action), Options{}) {}
    Throttler(const Throttler &) = delete;
    Throttler &operator=(const Throttler &) = delete;

    void call();
    // Drops the trailing run and closes the window: the next call is leading.
    void cancel();
    // Runs the trailing run now (opening a new window); false when none was
    // pending.
    bool flush();
    bool isPending() const { return trailingPending_; }

private:
    void run();
    void windowEnded();

    qint64 intervalMs_;
    Options options_;
    std::function<void()> action_;
    std::unique_ptr<Timer> window_;
    bool trailingPending_ = false;
};

} // namespace plix
