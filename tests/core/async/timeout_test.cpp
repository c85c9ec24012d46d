/*
 * Checks the delay and the time limit against a manual clock, so time moves only through advance()
 * and the limits can be hit to the millisecond. Gate stands for the work: the test settles it by
 * hand and inspects the signal it was given. A test moves the clock, settles the gate or aborts
 * the caller, then drains events before reading the outcome. The count of active timers shows that
 * a wait which ended early left no timer behind.
 */
#include "core/async/sleep.h"
#include "core/async/timeout.h"

#include "core/time/manual_clock.h"
#include "outcome.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using plix::test::drainEvents;
using plix::test::watch;

namespace {

// Gives the name of the error that throwIfAborted() raises, which tells a time-out from a caller's
// abort, or an empty string if the signal is not aborted.
QString reasonName(const AbortSignal &signal) {
    try {
        signal.throwIfAborted();
    } catch (const Error &e) {
        return e.name();
    }
    return {};
}

// Work the test finishes by hand, remembering the signal it was given.
struct Gate {
    Deferred<int> done;
    AbortSignal signal;

    auto factory() {
        return [this](AbortSignal given) {
            // Stored when the factory is called; until then signal is a default one.
            signal = given;
            return done.wait({});
        };
    }
};

} // namespace

TEST(SleepFor, FinishesAfterTheDelayOnTheClock) {
    ManualClock clock;
    auto out = watch(sleepFor(clock, 100));
    // At 99 of 100 the sleep must still be pending; the last unit completes it.
    clock.advance(99);
    drainEvents();
    EXPECT_FALSE(out->done);
    clock.advance(1);
    drainEvents();
    EXPECT_TRUE(out->done);
    EXPECT_FALSE(out->error);
}

TEST(SleepFor, AbortEndsTheWaitAtOnceAndStopsTheTimer) {
    ManualClock clock;
    AbortController controller;
    auto out = watch(sleepFor(clock, 100, controller.signal()));
    EXPECT_EQ(clock.activeTimerCount(), 1);
    controller.abort();
    drainEvents();
    EXPECT_EQ(out->errorName(), u"AbortError");
    EXPECT_EQ(clock.activeTimerCount(), 0);

    auto early = watch(sleepFor(clock, 100, AbortSignal::alreadyAborted()));
    // A signal that is already aborted fails the sleep before events are drained, and no timer is
    // started.
    EXPECT_EQ(early->errorName(), u"AbortError");
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(WithTimeout, WorkWinningStopsTheTimer) {
    ManualClock clock;
    Gate gate;
    auto out = watch(withTimeout(clock, 100, gate.factory()));
    clock.advance(60);
    gate.done.resolve(7);
    drainEvents();
    EXPECT_EQ(out->value, 7);
    EXPECT_EQ(clock.activeTimerCount(), 0);
    // Work that wins must not see its signal aborted when the timer is dropped.
    EXPECT_FALSE(gate.signal.aborted());
}

TEST(WithTimeout, WorkFailingFirstGivesItsError) {
    ManualClock clock;
    Gate gate;
    auto out = watch(withTimeout(clock, 100, gate.factory()));
    gate.done.reject(StorageError(QStringLiteral("locked")));
    drainEvents();
    EXPECT_EQ(out->errorName(), u"StorageError");
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(WithTimeout, TimeOutWinsAtOnceAndTheLateOutcomeIsDropped) {
    // The loser finishing late either way, from a factory or a started task.
    for (const bool loserThrows : {false, true}) {
        for (const bool startedTask : {false, true}) {
            SCOPED_TRACE(testing::Message() << "throws=" << loserThrows << " task=" << startedTask);
            ManualClock clock;
            Gate gate;
            // A task that was already started cannot be handed a signal, so gate.signal stays
            // unset in that form and its reason is checked only for the factory form.
            auto out = startedTask ? watch(withTimeout(clock, 100, gate.done.wait({})))
                                   : watch(withTimeout(clock, 100, gate.factory()));
            clock.advance(100);
            drainEvents();
            EXPECT_EQ(out->errorName(), u"TimeoutError");
            if (!startedTask) {
                EXPECT_EQ(reasonName(gate.signal), u"TimeoutError");
            }

            if (loserThrows)
                gate.done.reject(StorageError(QStringLiteral("late")));
            else
                gate.done.resolve(1);
            // The second drain lets the late result arrive; the outcome must still be the
            // TimeoutError, with no value added.
            drainEvents();
            EXPECT_EQ(out->errorName(), u"TimeoutError");
            EXPECT_FALSE(out->value);
        }
    }
}

TEST(WithTimeout, CallerAbortEndsTheWaitAndReachesTheWork) {
    ManualClock clock;
    Gate gate;
    AbortController caller;
    auto out = watch(withTimeout(clock, 100, gate.factory(), caller.signal()));
    caller.abort();
    drainEvents();
    EXPECT_EQ(out->errorName(), u"AbortError");
    // The work sees the caller's abort as AbortError, where an expired limit would give it
    // TimeoutError.
    EXPECT_EQ(reasonName(gate.signal), u"AbortError");
    EXPECT_EQ(clock.activeTimerCount(), 0);
    gate.done.reject(AbortError());
    drainEvents();
}
