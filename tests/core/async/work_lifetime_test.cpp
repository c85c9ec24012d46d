// Coroutine lambdas keep their captures in the closure, not in the frame: the
// helpers must keep the closure alive until the work ends (ASan checks).

#include "core/async/serial_queue.h"
#include "core/async/single_flight.h"
#include "core/async/timeout.h"

#include "core/time/manual_clock.h"
#include "outcome.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace Qt::StringLiterals;
using plix::test::drainEvents;
using plix::test::watch;

TEST(WorkLifetime, CoroutineLambdaCapturesLiveUntilTheWorkEnds) {
    ManualClock clock;
    Deferred<> gate;
    SingleFlight<QString> flight;
    SerialQueue queue;
    const auto makeWork = [&gate](QString label) {
        return [gate, label]() -> QCoro::Task<QString> {
            co_await gate;
            co_return label + u" done"_s;
        };
    };
    auto fromFlight = watch(flight.run(makeWork(u"flight"_s)));
    auto fromQueue = watch(queue.enqueue(makeWork(u"queue"_s)));
    auto fromTimeout = watch(withTimeout(clock, 1'000, makeWork(u"timeout"_s)));

    gate.resolve();
    drainEvents();
    EXPECT_EQ(fromFlight->value, u"flight done"_s);
    EXPECT_EQ(fromQueue->value, u"queue done"_s);
    EXPECT_EQ(fromTimeout->value, u"timeout done"_s);
}
