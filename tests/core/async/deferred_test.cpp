/*
 * Checks a value that is settled once and awaited by many coroutines. The tests start waiters,
 * settle or abort, and then call drainEvents(), because waiters resume from the event loop and not
 * inside the call that settles. The outcome records from watch() show whether each waiter
 * finished, and with what value or error. Several tests depend on what happens between settling
 * and draining.
 */
#include "core/async/deferred.h"

#include "outcome.h"
#include "support/await.h"

#include <gtest/gtest.h>

#include <coroutine>

using namespace plix;
using plix::test::drainEvents;
using plix::test::watch;

namespace {

// The coroutine holds its own copy of the Deferred, which shares its state with the one the test
// settles.
QCoro::Task<int> awaitValue(Deferred<int> deferred) {
    co_return co_await deferred;
}

// A coroutine whose frame the test destroys while it is suspended, as the
// owner of a generator or of a cancelled coroutine would.
struct OwnedFrame {
    struct promise_type {
        OwnedFrame get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // The body runs at once up to its co_await, so the waiter is already registered when the
        // function returns.
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Keeps the frame alive after the body ends, leaving its destruction to whoever holds the
        // handle.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    // A plain handle without a destructor: the test has to call destroy() itself, exactly once.
    std::coroutine_handle<promise_type> handle;
};

OwnedFrame waitInOwnedFrame(Deferred<int> deferred, int *resumedWith) {
    *resumedWith = co_await deferred;
}

} // namespace

TEST(Deferred, SettlesOnceAndResumesEveryWaiterFromTheEventLoop) {
    Deferred<int> deferred;
    auto first = watch(awaitValue(deferred));
    // An empty signal never aborts, so this wait can end only with the outcome.
    auto second = watch(deferred.wait({}));

    EXPECT_TRUE(deferred.resolve(7));
    // Not inside resolve(): the resolver's stack is never re-entered.
    EXPECT_FALSE(first->done);
    EXPECT_FALSE(second->done);
    // Later attempts report false and change nothing; both waiters still get 7.
    EXPECT_FALSE(deferred.resolve(8));
    EXPECT_FALSE(deferred.reject(TimeoutError()));

    drainEvents();
    EXPECT_EQ(first->value, 7);
    EXPECT_EQ(second->value, 7);
    EXPECT_FALSE(deferred.isRejected());
}

TEST(Deferred, WaiterArrivingAfterSettlingGetsTheOutcome) {
    struct Case {
        const char *name;
        bool reject;
    };
    for (const Case &c : {Case{"resolved", false}, Case{"rejected", true}}) {
        SCOPED_TRACE(c.name);
        Deferred<int> deferred;
        // Waits from before the settling, so its error object can be compared with those the late
        // waiters receive.
        auto early = watch(awaitValue(deferred));
        if (c.reject)
            deferred.reject(TimeoutError());
        else
            deferred.resolve(3);
        drainEvents();

        auto late = watch(awaitValue(deferred));
        auto later = watch(deferred.wait({}));
        drainEvents();
        for (const auto &out : {early, late, later}) {
            ASSERT_TRUE(out->done);
            if (c.reject) {
                EXPECT_EQ(out->errorName(), u"TimeoutError");
                // One exception object shared by every waiter.
                EXPECT_EQ(out->error, early->error);
            } else {
                EXPECT_EQ(out->value, 3);
            }
        }
    }
}

TEST(Deferred, VoidDeferredResolvesWithoutValue) {
    Deferred<> deferred;
    auto out = watch(deferred.wait({}));
    EXPECT_TRUE(deferred.resolve());
    EXPECT_FALSE(deferred.resolve());
    drainEvents();
    EXPECT_TRUE(out->done);
    EXPECT_FALSE(out->error);
}

TEST(Deferred, DestroyedWaiterIsNeverResumed) {
    // Destroyed before settling, and destroyed after settling but before the
    // event loop got to resume it: both must be skipped (ASan checks the rest).
    for (const bool settleFirst : {false, true}) {
        SCOPED_TRACE(settleFirst ? "settled first" : "destroyed first");
        Deferred<int> deferred;
        // Zero marks a waiter that never resumed, as the deferred settles with 5.
        int resumedWith = 0;
        OwnedFrame frame = waitInOwnedFrame(deferred, &resumedWith);
        // Shows that removing one waiter does not lose or disturb another one on the same
        // deferred.
        auto survivor = watch(awaitValue(deferred));
        if (settleFirst) {
            deferred.resolve(5);
            // The resumption is already due at this point, so destroying the frame has to withdraw
            // it; otherwise the event loop would resume freed memory.
            frame.handle.destroy();
        } else {
            frame.handle.destroy();
            deferred.resolve(5);
        }
        drainEvents();
        EXPECT_EQ(resumedWith, 0);
        EXPECT_EQ(survivor->value, 5);
    }
}

TEST(Deferred, WaitLeavesWhenItsSignalAbortsFirst) {
    Deferred<int> deferred;
    AbortController leaving;
    auto leaver = watch(deferred.wait(leaving.signal()));
    auto stayer = watch(deferred.wait({}));

    leaving.abort();
    // An abort, like an outcome, does not resume the waiter inside the call.
    EXPECT_FALSE(leaver->done);
    drainEvents();
    EXPECT_EQ(leaver->errorName(), u"AbortError");
    EXPECT_FALSE(stayer->done);
    // The abort ends just this one wait. The deferred stays open and can still deliver 9 to the
    // other waiter.
    EXPECT_FALSE(deferred.isSettled());

    deferred.resolve(9);
    drainEvents();
    EXPECT_EQ(stayer->value, 9);
}

TEST(Deferred, WhicheverOfOutcomeAndAbortCameFirstWins) {
    {
        SCOPED_TRACE("outcome, then abort before the waiter ran");
        Deferred<int> deferred;
        AbortController controller;
        auto out = watch(deferred.wait(controller.signal()));
        // The outcome is fixed for the waiter at this moment, although its coroutine runs only in
        // drainEvents(); the abort that follows comes too late.
        deferred.resolve(1);
        controller.abort();
        drainEvents();
        EXPECT_EQ(out->value, 1);
    }
    {
        SCOPED_TRACE("abort, then outcome before the waiter ran");
        Deferred<int> deferred;
        AbortController controller;
        auto out = watch(deferred.wait(controller.signal()));
        // The reverse order: the abort's own reason reaches the waiter, and the value set
        // afterwards is not seen by it.
        controller.abort(TimeoutError());
        deferred.resolve(1);
        drainEvents();
        EXPECT_EQ(out->errorName(), u"TimeoutError");
    }
    {
        SCOPED_TRACE("both before the wait began: the caller's abort wins");
        Deferred<int> deferred;
        deferred.resolve(1);
        // Neither event came first from this wait's point of view, so the signal has to be checked
        // before the stored value.
        auto out = watch(deferred.wait(AbortSignal::alreadyAborted()));
        drainEvents();
        EXPECT_EQ(out->errorName(), u"AbortError");
    }
}
