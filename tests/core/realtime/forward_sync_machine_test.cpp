/*
 * Tests retries, merging and cancelling in the forward sync machine with a manual clock and
 * attempts that the test settles by hand. Each run adds a record with its trigger, attempt number
 * and start time; settling the newest one and draining events lets the machine react before the
 * next check. Back-off and timeouts pass only when the clock is advanced, so times can be compared
 * exactly.
 */
#include "core/realtime/forward_sync_machine.h"

#include "core/async/deferred.h"
#include "core/errors/error.h"
#include "core/time/manual_clock.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Attempts whose outcome the test decides.
struct Attempts {
    struct Call {
        QString trigger;
        int attempt;
        qint64 atMs;
        Deferred<> outcome;
    };
    std::vector<Call> calls;

    // Takes the outcome by value: calls may reallocate while this coroutine is suspended, but the
    // copy still shares its result with the stored one.
    static QCoro::Task<> wait(Deferred<> outcome) { co_await outcome; }

    auto runner(ManualClock &clock) {
        return [this, &clock](QString trigger, int attempt) {
            calls.push_back({trigger, attempt, clock.monotonicMs(), Deferred<>()});
            return wait(calls.back().outcome);
        };
    }
    // Draining events lets the machine handle the failure and set its back-off timer before the
    // test moves the clock.
    void failLast() {
        calls.back().outcome.reject(Error(u"Error"_s, u"boom"_s));
        drainEvents();
    }
    void succeedLast() {
        calls.back().outcome.resolve();
        drainEvents();
    }
};

class ForwardSyncMachineTest : public ::testing::Test {
protected:
    std::unique_ptr<ForwardSyncMachine> make(std::optional<int> maxAttempts = std::nullopt) {
        ForwardSyncOptions options;
        options.clock = &clock;
        options.run = attempts.runner(clock);
        options.canAttempt = [this] { return canAttempt; };
        options.maxAttempts = maxAttempts;
        options.onRecovered = [this](const ForwardSyncRecovery &r) { recovered.push_back(r); };
        options.onAbandoned = [this](const ForwardSyncAbandonment &a) { abandoned.push_back(a); };
        // Longer than the 30 s back-off cap, and the span tests advance to make an attempt time
        // out.
        options.attemptTimeoutMs = 60'000;
        return createForwardSyncMachine(std::move(options));
    }
    void TearDown() override {
        // Unfinished attempts would stay suspended for ever.
        for (auto &call : attempts.calls)
            call.outcome.resolve();
        // Passes the attempt timeout too, so that whatever still waits on the clock can end.
        clock.advance(60'000);
        drainEvents();
    }

    ManualClock clock;
    Attempts attempts;
    bool canAttempt = true;
    std::vector<ForwardSyncRecovery> recovered;
    std::vector<ForwardSyncAbandonment> abandoned;
};

} // namespace

TEST(ForwardSyncBackoff, TableIsClamped) {
    // A negative count is treated like 0.
    EXPECT_EQ(forwardSyncBackoffMs(-3), 1'000);
    // The wait doubles up to 16 s; the next step would be 32 s and is held at 30 s.
    const qint64 expected[] = {1'000, 2'000, 4'000, 8'000, 16'000, 30'000, 30'000};
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(forwardSyncBackoffMs(n), expected[n]);
}

// With a cap of ten, the tenth failure abandons the work instead of setting another timer. Ten
// attempts leave nine gaps between their start times.
TEST_F(ForwardSyncMachineTest, FailuresBackOffUpToTheCapThenPollsAreIgnoredUntilAResync) {
    auto machine = make(10);
    machine->trigger(u"resync"_s);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(int(attempts.calls.size()), i + 1);
        attempts.failLast();
        // Moves exactly to the next timer. The deadline is an absolute time, so the current time
        // is subtracted; after the last failure no timer is left and the clock stays put.
        clock.advance(clock.nextDeadline() > 0 ? clock.nextDeadline() - clock.monotonicMs() : 0);
    }
    std::vector<qint64> gaps;
    std::vector<int> numbers;
    for (size_t i = 0; i < attempts.calls.size(); ++i) {
        numbers.push_back(attempts.calls[i].attempt);
        if (i > 0)
            gaps.push_back(attempts.calls[i].atMs - attempts.calls[i - 1].atMs);
    }
    EXPECT_EQ(gaps, (std::vector<qint64>{1'000, 2'000, 4'000, 8'000, 16'000, 30'000, 30'000, 30'000, 30'000}));
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(abandoned.size(), 1u);
    EXPECT_EQ(abandoned[0].reason, u"cap");
    EXPECT_EQ(abandoned[0].attempts, 10);
    EXPECT_TRUE(abandoned[0].lastError);
    EXPECT_TRUE(machine->isCapped());
    EXPECT_EQ(clock.activeTimerCount(), 0);

    // Neither a poll nor retryNow() lifts the cap. A resync does, and it starts counting again
    // from attempt 0.
    machine->trigger(u"poll"_s);
    machine->retryNow();
    EXPECT_EQ(attempts.calls.size(), 10u);
    machine->trigger(u"resync"_s);
    ASSERT_EQ(attempts.calls.size(), 11u);
    EXPECT_EQ(attempts.calls.back().attempt, 0);
    EXPECT_FALSE(machine->isCapped());
}

TEST_F(ForwardSyncMachineTest, TriggersDuringAnAttemptMergeIntoOneFollowUpAndRecoveryIsReported) {
    auto machine = make();
    machine->trigger(u"ws"_s);
    attempts.failLast();
    clock.advance(500);
    machine->trigger(u"resync"_s); // not waiting for the back-off
    // The resync starts at 500 ms, ahead of the retry that was due at 1,000 ms.
    ASSERT_EQ(attempts.calls.size(), 2u);
    EXPECT_EQ(attempts.calls[1].trigger, u"resync");
    machine->trigger(u"ws"_s);
    machine->trigger(u"other"_s);
    // The poll comes last but is not kept: the follow-up below carries the trigger before it.
    machine->trigger(u"poll"_s);
    EXPECT_EQ(attempts.calls.size(), 2u);
    clock.advance(250);
    attempts.succeedLast();
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0].trigger, u"resync");
    // Counts the failures before the success, not the successful attempt itself.
    EXPECT_EQ(recovered[0].attempts, 1);
    // 500 ms before the second attempt plus the 250 ms it took.
    EXPECT_EQ(recovered[0].elapsedMs, 750);
    ASSERT_EQ(attempts.calls.size(), 3u); // one follow-up with the last trigger
    EXPECT_EQ(attempts.calls[2].trigger, u"other");
    attempts.succeedLast();
    EXPECT_EQ(attempts.calls.size(), 3u);
    // The follow-up had no failure before it, so its success is not reported as a recovery.
    EXPECT_EQ(recovered.size(), 1u);
}

TEST_F(ForwardSyncMachineTest, RetriesWaitWhileAttemptsAreNotAllowedAndRetryNowSkipsTheWait) {
    auto machine = make();
    machine->trigger(u"resync"_s);
    attempts.failLast();
    canAttempt = false;
    // The retry falls due at 1 s and is put off to 3 s. Being held back is not a failure, so the
    // attempt that finally runs is still number 1.
    clock.advance(1'000); // due, but not allowed: wait 2 s more
    EXPECT_EQ(attempts.calls.size(), 1u);
    canAttempt = true;
    // Allowing attempts again starts nothing by itself; the wait already set has to run out, to
    // the millisecond.
    clock.advance(1'999);
    EXPECT_EQ(attempts.calls.size(), 1u);
    clock.advance(1);
    ASSERT_EQ(attempts.calls.size(), 2u);
    EXPECT_EQ(attempts.calls[1].attempt, 1);

    attempts.failLast();
    // Starts the third attempt without moving the clock, and the number still goes up to 2.
    machine->retryNow();
    ASSERT_EQ(attempts.calls.size(), 3u);
    EXPECT_EQ(attempts.calls[2].attempt, 2);
    machine->retryNow(); // running: nothing
    EXPECT_EQ(attempts.calls.size(), 3u);
}

TEST_F(ForwardSyncMachineTest, CancelAndStopDropTheAttemptInFlight) {
    auto machine = make();
    machine->trigger(u"resync"_s);
    attempts.failLast();
    clock.advance(1'000);
    ASSERT_EQ(attempts.calls.size(), 2u);
    machine->cancel(u"logout"_s);
    ASSERT_EQ(abandoned.size(), 1u);
    EXPECT_EQ(abandoned[0].reason, u"logout");
    // Only the failed first attempt counts; the one in flight when cancel() came does not.
    EXPECT_EQ(abandoned[0].attempts, 1);
    attempts.succeedLast(); // from before the cancel: ignored
    EXPECT_TRUE(recovered.empty());
    EXPECT_FALSE(machine->isRunning());
    machine->cancel(u"logout"_s); // no failures: nothing reported
    EXPECT_EQ(abandoned.size(), 1u);

    // A cancelled machine can be triggered again, whereas after stop() below a resync starts
    // nothing and no timer remains.
    machine->trigger(u"resync"_s);
    ASSERT_EQ(attempts.calls.size(), 3u);
    machine->stop(u"leave"_s);
    attempts.failLast();
    machine->trigger(u"resync"_s);
    clock.advance(60'000);
    EXPECT_EQ(attempts.calls.size(), 3u);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

// The first attempt is given up at 60 s and counted as a failure, so the second starts after the
// usual 1 s. When the first one finally succeeds, it neither clears the failure nor ends the
// second attempt.
TEST_F(ForwardSyncMachineTest, AnAttemptThatNeverEndsTimesOutAsAFailure) {
    auto machine = make();
    machine->trigger(u"resync"_s);
    clock.advance(60'000);
    drainEvents();
    EXPECT_FALSE(machine->isRunning());
    EXPECT_EQ(machine->failures(), 1);
    clock.advance(1'000);
    EXPECT_EQ(attempts.calls.size(), 2u);
    attempts.calls[0].outcome.resolve(); // far too late
    drainEvents();
    EXPECT_EQ(machine->failures(), 1);
    EXPECT_TRUE(machine->isRunning());
}
