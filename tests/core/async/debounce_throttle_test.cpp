/*
 * Checks when debounced and throttled actions run, using a clock that moves only when told to. For
 * the table cases, drive() makes calls at set times, lets the remaining time pass and returns the
 * run times relative to the start. Other tests move the clock themselves to check flush, cancel
 * and a call made from within the action.
 */
#include "core/async/debouncer.h"
#include "core/async/throttler.h"

#include "core/time/manual_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace plix;

namespace {

using Times = std::vector<qint64>;

// Calls at the given times (ms from the start), then lets time run out;
// returns when the action ran.
Times drive(ManualClock &clock, const Times &calls, const std::function<void()> &call, const Times &fired) {
    const qint64 start = clock.monotonicMs();
    for (const qint64 at : calls) {
        // Calls of one instant come from one stretch of code: no timer runs
        // between them.
        if (start + at > clock.monotonicMs())
            clock.advance(start + at - clock.monotonicMs());
        call();
    }
    // Ten seconds is far beyond the waits used here, so whatever is still pending gets to run.
    clock.advance(10'000);
    Times relative;
    // `fired` refers to the list the action appends to while the clock advances, so it is read
    // only now.
    for (const qint64 t : fired)
        relative.push_back(t - start);
    return relative;
}

struct DebounceCase {
    const char *name;
    qint64 waitMs;
    // The cases without a cap use -1.
    qint64 maxWaitMs;
    Times calls;
    Times expected;
};

struct ThrottleCase {
    const char *name;
    Throttler::Options options;
    Times calls;
    Times expected;
};

} // namespace

TEST(Debouncer, RunsOnceAfterQuietPeriodWithinMaxWait) {
    // In the capped stream, calls come every 40 ms and the 100 ms of quiet is never reached, so
    // the cap fires at 0 + 150. The call at 160 begins a new burst: quiet would end at 240 + 100 =
    // 340, but the cap comes first at 160 + 150 = 310.
    const DebounceCase cases[] = {
        {"single call", 100, -1, {0}, {100}},
        {"each call restarts the wait", 100, -1, {0, 50, 120}, {220}},
        {"separate bursts", 100, -1, {0, 300}, {100, 400}},
        {"zero wait merges calls of one instant", 0, -1, {0, 0, 0}, {0}},
        {"max wait caps a steady stream", 100, 150, {0, 40, 80, 120, 160, 200, 240}, {150, 310}},
        {"max wait beyond the quiet period changes nothing", 100, 500, {0, 50}, {150}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Times fired;
        Debouncer debouncer(clock, c.waitMs, [&] { fired.push_back(clock.monotonicMs()); }, c.maxWaitMs);
        EXPECT_EQ(drive(clock, c.calls, [&] { debouncer.call(); }, fired), c.expected);
        EXPECT_FALSE(debouncer.isPending());
    }
}

TEST(Debouncer, FlushRunsThePendingCallNowAndCancelDropsIt) {
    ManualClock clock;
    int runs = 0;
    Debouncer debouncer(clock, 100, [&] { ++runs; });
    // With nothing pending, flush() reports false and runs nothing.
    EXPECT_FALSE(debouncer.flush());

    debouncer.call();
    EXPECT_TRUE(debouncer.flush());
    EXPECT_EQ(runs, 1);
    // Moves past the original 100 ms deadline: a timer left behind by the flush would cause a
    // second run here.
    clock.advance(200);
    EXPECT_EQ(runs, 1);

    debouncer.call();
    debouncer.cancel();
    clock.advance(200);
    EXPECT_EQ(runs, 1);
    // cancel() has to stop the timer itself, not just ignore it when it fires.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(Throttler, RunsAtMostOncePerInterval) {
    const Throttler::Options both{true, true};
    const Throttler::Options leadingOnly{true, false};
    const Throttler::Options trailingOnly{false, true};
    // With both edges on and calls at 0, 50, 120 and 130, the first runs at once and the second at
    // 100. That run opens a window up to 200, where the last two merge. With the trailing edge
    // alone, the call at 150 runs at 200, not at 250.
    const ThrottleCase cases[] = {
        {"a lone call runs at once", both, {0}, {0}},
        {"calls inside the window merge into one trailing run", both, {0, 10, 20}, {0, 100}},
        {"a call after the window runs at once", both, {0, 150}, {0, 150}},
        {"a trailing run opens the next window", both, {0, 50, 120, 130}, {0, 100, 200}},
        {"leading only drops calls inside the window", leadingOnly, {0, 10, 20}, {0}},
        {"leading only runs again after the window", leadingOnly, {0, 50, 120}, {0, 120}},
        {"trailing only waits for the window end", trailingOnly, {0, 10}, {100}},
        {"trailing only keeps windows back to back", trailingOnly, {0, 150}, {100, 200}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Times fired;
        Throttler throttler(clock, 100, [&] { fired.push_back(clock.monotonicMs()); }, c.options);
        EXPECT_EQ(drive(clock, c.calls, [&] { throttler.call(); }, fired), c.expected);
        EXPECT_FALSE(throttler.isPending());
    }
}

TEST(Throttler, CallFromTheActionIsThrottledAndFlushCancelControlTheTrailingRun) {
    ManualClock clock;
    Times fired;
    // Filled in after the throttler exists, because the action calls the throttler and the
    // throttler needs an action when it is built.
    std::function<void()> action;
    Throttler throttler(clock, 100, [&] { action(); });
    bool again = true;
    action = [&] {
        // Subtracts the manual clock's starting value, which gives times from zero.
        fired.push_back(clock.monotonicMs() - 1'000'000);
        // Only the first run calls back; otherwise each run would schedule another one.
        if (std::exchange(again, false))
            throttler.call();
    };

    throttler.call();
    EXPECT_EQ(fired, Times{0});
    EXPECT_TRUE(throttler.isPending());
    EXPECT_TRUE(throttler.flush());
    // The second run is also at time 0, since flush() does not wait for the window to end.
    EXPECT_EQ(fired, (Times{0, 0}));

    throttler.call(); // inside the window the flush opened
    throttler.cancel();
    EXPECT_FALSE(throttler.isPending());
    clock.advance(50);
    // The flush at 0 would have kept the window open until 100, so a run at 50 proves that
    // cancel() closed it.
    throttler.call(); // window closed by cancel: leading again
    EXPECT_EQ(fired, (Times{0, 0, 50}));
}
