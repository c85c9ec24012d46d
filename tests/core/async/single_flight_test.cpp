/*
 * Checks that callers who arrive while a run is in progress share it, and that the run lives as
 * long as someone waits for it. Work counts the factory calls and keeps one gate and one signal
 * per run, so index 0 is the first run and index 1 the second. The tests settle a gate or abort a
 * caller, drain events, then compare what the callers got with what the work saw.
 */
#include "core/async/single_flight.h"

#include "outcome.h"
#include "support/await.h"

#include <gtest/gtest.h>

#include <vector>

using namespace plix;
using plix::test::drainEvents;
using plix::test::watch;

namespace {

// Work whose completion the test controls; it records the signal it got.
struct Work {
    int starts = 0;
    std::vector<Deferred<int>> runs;
    std::vector<AbortSignal> workSignals;

    auto factory() {
        // A call appends to runs and workSignals together, so both vectors share the run's index.
        // The closure points at this Work, which has to outlive the flight's use of it.
        return [this](AbortSignal signal) {
            ++starts;
            runs.emplace_back();
            workSignals.push_back(signal);
            return runs.back().wait({});
        };
    }
};

} // namespace

TEST(SingleFlight, ConcurrentCallersShareOneRunAndLateJoinersStartANewOne) {
    SingleFlight<int> flight;
    Work work;
    auto a = watch(flight.run(work.factory()));
    auto b = watch(flight.run(work.factory()));
    // The first run() calls its factory at once, before events are drained; the second caller's
    // factory is not called, and it only raises the waiter count to 2.
    EXPECT_EQ(work.starts, 1);
    EXPECT_TRUE(flight.isRunning());
    EXPECT_EQ(flight.waiterCount(), 2);

    work.runs[0].resolve(41);
    drainEvents();
    EXPECT_EQ(a->value, 41);
    EXPECT_EQ(b->value, 41);

    auto c = watch(flight.run(work.factory()));
    ASSERT_EQ(work.starts, 2);
    drainEvents();
    // The first run has settled with 41, so c must wait for a new result rather than receive the
    // old one.
    EXPECT_FALSE(c->done);

    work.runs[1].resolve(42);
    drainEvents();
    EXPECT_EQ(c->value, 42);
    EXPECT_FALSE(flight.isRunning());
    EXPECT_FALSE(work.workSignals[0].aborted());
}

TEST(SingleFlight, EveryCallerGetsTheSameException) {
    SingleFlight<int> flight;
    Work work;
    auto a = watch(flight.run(work.factory()));
    auto b = watch(flight.run(work.factory()));
    work.runs[0].reject(StorageError(QStringLiteral("disk full")));
    drainEvents();
    EXPECT_EQ(a->errorName(), u"StorageError");
    // Comparing exception_ptr values checks that both callers hold the same exception object, not
    // just equal errors.
    EXPECT_EQ(a->error, b->error);
}

TEST(SingleFlight, FactoryThrowingAtOnceFailsTheRun) {
    SingleFlight<int> flight;
    // This lambda is not a coroutine, so it throws before any task exists. The flight must turn
    // that into a failed run and leave the running state, or later callers would join a run that
    // never ends.
    auto out = watch(flight.run([]() -> QCoro::Task<int> { throw ValidationError(QStringLiteral("x"), QStringLiteral("bad")); }));
    drainEvents();
    EXPECT_EQ(out->errorName(), u"ValidationError");
    EXPECT_FALSE(flight.isRunning());
}

TEST(SingleFlight, CallerLeavingWithItsSignalDoesNotDisturbTheOthers) {
    SingleFlight<int> flight;
    Work work;
    AbortController leaving;
    auto leaver = watch(flight.run(work.factory(), leaving.signal()));
    auto stayer = watch(flight.run(work.factory()));

    leaving.abort();
    drainEvents();
    EXPECT_EQ(leaver->errorName(), u"AbortError");
    EXPECT_FALSE(stayer->done);
    // The signal given to the work is separate from the caller's own: one waiter remains, so the
    // work goes on.
    EXPECT_FALSE(work.workSignals[0].aborted());
    EXPECT_EQ(flight.waiterCount(), 1);

    work.runs[0].resolve(5);
    drainEvents();
    EXPECT_EQ(stayer->value, 5);
}

TEST(SingleFlight, LastWaiterLeavingAbortsTheWorkAndTheNextCallerStartsAfresh) {
    SingleFlight<int> flight;
    Work work;
    AbortController first;
    AbortController second;
    auto a = watch(flight.run(work.factory(), first.signal()));
    auto b = watch(flight.run(work.factory(), second.signal()));

    first.abort();
    drainEvents();
    EXPECT_FALSE(work.workSignals[0].aborted());
    second.abort();
    drainEvents();
    EXPECT_TRUE(work.workSignals[0].aborted());
    EXPECT_FALSE(flight.isRunning());

    // Run 0 is still unsettled here, yet c gets run 1, because joining the aborted run would hand
    // it a cancelled result.
    auto c = watch(flight.run(work.factory()));
    ASSERT_EQ(work.starts, 2);
    // The abandoned run settling late reaches nobody.
    work.runs[0].resolve(1);
    work.runs[1].resolve(2);
    drainEvents();
    EXPECT_EQ(a->errorName(), u"AbortError");
    EXPECT_EQ(b->errorName(), u"AbortError");
    EXPECT_EQ(c->value, 2);
}

TEST(SingleFlight, AlreadyAbortedCallerNeitherStartsNorJoins) {
    SingleFlight<int> flight;
    Work work;
    auto out = watch(flight.run(work.factory(), AbortSignal::alreadyAborted()));
    drainEvents();
    EXPECT_EQ(out->errorName(), u"AbortError");
    EXPECT_EQ(work.starts, 0);
}

TEST(SingleFlight, DestroyingItAbortsTheWorkWhileWaitersStillGetItsOutcome) {
    Work work;
    std::shared_ptr<test::Outcome<int>> out;
    {
        SingleFlight<int> flight;
        out = watch(flight.run(work.factory()));
    }
    // The abort is visible as soon as the destructor returns, with no events drained. Work does
    // not react to its signal, so the test rejects the gate by hand to give the waiter an outcome.
    EXPECT_TRUE(work.workSignals[0].aborted());
    work.runs[0].reject(AbortError());
    drainEvents();
    EXPECT_EQ(out->errorName(), u"AbortError");
}

TEST(SingleFlight, VoidWorkIsSharedToo) {
    SingleFlight<void> flight;
    Deferred<> gate;
    int starts = 0;
    // This factory takes no AbortSignal, a form run() accepts as well.
    const auto refresh = [&] {
        ++starts;
        return gate.wait({});
    };
    auto a = watch(flight.run(refresh));
    auto b = watch(flight.run(refresh));
    gate.resolve();
    drainEvents();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(a->done && b->done);
    EXPECT_FALSE(a->error || b->error);
}
