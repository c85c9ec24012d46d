/*
 * Checks an outbox that gathers items, sends them together after an idle window and never runs two
 * flushes at once. The fixture's flush callback records the items and returns a task that stays
 * open until the test resolves or rejects it, and its persist callback records each saved list.
 * Time moves only through the manual clock, so a test can stop one millisecond before a timer is
 * due. A typical test enqueues, advances the clock or calls flushNow, then settles the recorded
 * flushes in order and awaits the returned tasks.
 */
#include "core/outbox/outbox.h"

#include "core/async/deferred.h"
#include "core/errors/error.h"
#include "core/time/manual_clock.h"
#include "support/await.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::await;
using test::drainEvents;

// An outbox whose flushes wait until the test settles them.
class OutboxTest : public ::testing::Test {
protected:
    // One call of the flush callback: the items it was given and the handle through which the test
    // ends it.
    struct Flush {
        QStringList items;
        Deferred<> done;
    };

    ManualClock clock;
    QList<std::shared_ptr<Flush>> flushes;
    // One entry for each save, so last() is what a restart would find.
    QList<QStringList> persisted;
    // Declared after the clock and the lists because it uses the clock and its callbacks write to
    // the lists. Members are destroyed in reverse order, so the outbox goes first.
    Outbox<QString> outbox{clock, {.flush = [this](QStringList items) { return startFlush(std::move(items)); },
                                   .persist = [this](const QStringList &items) { persisted << items; }}};

    // An ordinary function rather than a coroutine, so the flush is recorded during the call
    // itself. The waiting is left to a static coroutine that takes the Deferred by value and so
    // depends neither on the fixture nor on the list entry.
    QCoro::Task<> startFlush(QStringList items) {
        auto flush = std::make_shared<Flush>(Flush{std::move(items), {}});
        flushes << flush;
        return awaitFlush(flush->done);
    }
    static QCoro::Task<> awaitFlush(Deferred<> done) { co_await done; }

    // Gives one joined string per flush, so "a,b" in one flush can be told from "a" and "b" in
    // two.
    QStringList flushedItems() const {
        QStringList all;
        for (const auto &flush : flushes)
            all << flush->items.join(u","_s);
        return all;
    }
};

TEST_F(OutboxTest, ItemsLeaveTogetherOneIdleWindowAfterTheLastOne) {
    outbox.enqueue(u"a"_s);
    clock.advance(1000);
    outbox.enqueue(u"b"_s);
    clock.advance(1000);
    outbox.enqueue(u"c"_s);
    // Each item restarts the window. "c" came in at 2000, so nothing may leave at 3499 and all
    // three leave at 3500; a window counted from "a" would have ended at 1500.
    clock.advance(1499);
    EXPECT_TRUE(flushes.isEmpty());
    clock.advance(1);
    EXPECT_EQ(flushedItems(), QStringList{u"a,b,c"_s});
    EXPECT_EQ(outbox.pendingCount(), 0);
    // The list is saved after each item and once more, empty, when the items are handed to the
    // flush.
    EXPECT_EQ(persisted, (QList<QStringList>{{u"a"_s}, {u"a"_s, u"b"_s}, {u"a"_s, u"b"_s, u"c"_s}, {}}));
}

TEST_F(OutboxTest, TypingPostponesOnlyWhileItemsWait) {
    // With nothing waiting, typing must not start a timer.
    outbox.postponeOnTyping();
    EXPECT_EQ(clock.activeTimerCount(), 0);
    outbox.enqueue(u"a"_s);
    clock.advance(1400);
    // Typing at 1400 moves the end of the window from 1500 to 2900, so the item is still there at
    // 2800 and leaves 100 later.
    outbox.postponeOnTyping();
    clock.advance(1400);
    EXPECT_TRUE(flushes.isEmpty());
    clock.advance(100);
    EXPECT_EQ(flushedItems(), QStringList{u"a"_s});
}

TEST_F(OutboxTest, FlushesNeverOverlapAndRunInOrder) {
    outbox.enqueue(u"a"_s);
    auto first = outbox.flushNow();
    outbox.enqueue(u"b"_s);
    // The timer runs out while "a" is still being sent, so the flush of "b" is queued instead of
    // started.
    clock.advance(kOutboxIdleWindowMs);
    auto third = outbox.flushNow(); // nothing waits: settles once the queued work has finished
    ASSERT_EQ(flushes.size(), 1);
    // The running flush of "a", the queued flush of "b" and the empty third call all count as
    // work.
    EXPECT_EQ(outbox.queuedWork(), 3);

    flushes[0]->done.resolve();
    await(std::move(first));
    ASSERT_TRUE(test::waitUntil([&] { return flushes.size() == 2; }));
    EXPECT_EQ(flushedItems(), (QStringList{u"a"_s, u"b"_s}));
    // Lets the finished first work leave the count, which then holds the flush of "b" and the
    // third call waiting behind it.
    drainEvents();
    EXPECT_EQ(outbox.queuedWork(), 2);
    flushes[1]->done.resolve();
    await(std::move(third));
    EXPECT_EQ(outbox.queuedWork(), 0);
}

TEST_F(OutboxTest, FlushNowWithNothingWaitingIsDoneAtOnceWhenIdle) {
    await(outbox.flushNow(), 100);
    // The flush callback is not called with an empty list.
    EXPECT_TRUE(flushes.isEmpty());
}

TEST_F(OutboxTest, AFailedFlushReachesItsAwaiterAndDoesNotStopTheNextWork) {
    outbox.enqueue(u"a"_s);
    auto failing = outbox.flushNow();
    outbox.enqueue(u"b"_s);
    auto next = outbox.flushNow();
    // The failure reaches the task of the first flush only; the second one starts regardless and
    // completes normally.
    flushes[0]->done.reject(Error(u"Error"_s, u"send failed"_s));
    EXPECT_THROW(await(std::move(failing)), Error);
    ASSERT_TRUE(test::waitUntil([&] { return flushes.size() == 2; }));
    flushes[1]->done.resolve();
    await(std::move(next));
    EXPECT_EQ(outbox.pendingCount(), 0); // the failed items are not put back
}

TEST_F(OutboxTest, AFlushThatThrowsBeforeReturningCountsAsFailed) {
    // The lambda has no co_await or co_return, so it is no coroutine and throws during the call,
    // before a task exists. The outbox still has to report this through the task of flushNow and
    // keep working, which the next call shows.
    Outbox<QString> throwing(clock, {.flush = [](QStringList) -> QCoro::Task<> { throw Error(u"Error"_s, u"boom"_s); }});
    throwing.enqueue(u"a"_s);
    EXPECT_THROW(await(throwing.flushNow()), Error);
    EXPECT_EQ(await(throwing.runAfterFlush([]() -> QCoro::Task<int> { co_return 7; })), 7);
}

TEST_F(OutboxTest, RunAfterFlushSendsTheWaitingItemsFirstEvenIfThatFails) {
    outbox.enqueue(u"a"_s);
    outbox.enqueue(u"b"_s);
    bool taskRan = false;
    auto task = outbox.runAfterFlush([&]() -> QCoro::Task<QString> {
        taskRan = true;
        co_return u"quoted reply"_s;
    });
    // The waiting items go out during the call itself, and their idle timer is stopped so that
    // they are not flushed again.
    EXPECT_EQ(flushedItems(), QStringList{u"a,b"_s});
    EXPECT_EQ(outbox.pendingCount(), 0);
    EXPECT_EQ(clock.activeTimerCount(), 0);
    // Gives the task a chance to run too early, so the check that follows proves it waits for the
    // flush.
    drainEvents();
    EXPECT_FALSE(taskRan);
    // A failed flush ends the wait just as a successful one does, and its error is not passed on
    // to the task.
    flushes[0]->done.reject(Error(u"Error"_s, u"send failed"_s));
    EXPECT_EQ(await(std::move(task)), u"quoted reply"_s);
    EXPECT_TRUE(taskRan);
}

TEST_F(OutboxTest, ClearDrainAndRestoreLeaveWithoutSending) {
    outbox.enqueue(u"a"_s);
    outbox.clear();
    EXPECT_EQ(outbox.pendingCount(), 0);
    EXPECT_EQ(persisted.last(), QStringList());

    outbox.enqueue(u"b"_s);
    outbox.enqueue(u"c"_s);
    // Like clear(), this empties the saved list and stops the timer, but it hands the items back
    // to the caller.
    EXPECT_EQ(outbox.drainItems(), (QStringList{u"b"_s, u"c"_s}));
    EXPECT_EQ(persisted.last(), QStringList());
    EXPECT_EQ(clock.activeTimerCount(), 0);

    // Restored items come from storage, so restore() must not save them again. It does start the
    // idle window, unless the list is empty.
    const qsizetype persistCalls = persisted.size();
    outbox.restore({});
    EXPECT_EQ(clock.activeTimerCount(), 0);
    outbox.restore({u"d"_s});
    EXPECT_EQ(persisted.size(), persistCalls);
    EXPECT_EQ(outbox.pendingCount(), 1);
    clock.advance(kOutboxIdleWindowMs);
    EXPECT_EQ(flushedItems(), QStringList{u"d"_s});
    EXPECT_TRUE(flushes.size() == 1);
}

TEST_F(OutboxTest, ItemsQueuedBehindARunningFlushStayPersistedWhenTheOutboxGoes) {
    QList<QStringList> kept;
    // Declared outside the block so that the tasks outlive the outbox that made them.
    std::vector<QCoro::Task<>> queued;
    {
        Outbox<QString> owned(clock, {.flush = [this](QStringList items) { return startFlush(std::move(items)); },
                                      .persist = [&kept](const QStringList &items) { kept << items; }});
        owned.enqueue(u"a"_s);
        queued.push_back(owned.flushNow()); // runs
        owned.enqueue(u"b"_s);
        queued.push_back(owned.flushNow()); // waits behind it
        owned.enqueue(u"c"_s);              // waits for the timer
        // "a" left the saved list when its flush started. "b" has been taken for a flush that has
        // not begun, so it stays saved together with "c".
        EXPECT_EQ(kept.last(), (QStringList{u"b"_s, u"c"_s}));
    }
    EXPECT_EQ(flushedItems(), QStringList{u"a"_s});
    // Destroying the outbox neither sends the rest nor saves an empty list over it.
    EXPECT_EQ(kept.last(), (QStringList{u"b"_s, u"c"_s}));
    // Work that never started ends with AbortError, while the flush already running can still
    // finish normally.
    EXPECT_THROW(await(std::move(queued[1])), AbortError);
    flushes[0]->done.resolve();
    await(std::move(queued[0]));
}

TEST_F(OutboxTest, TheIdleWindowIsConfigurable) {
    // The window is 200 here in place of the default, and the flush ends at once, so one step of
    // the clock empties the outbox.
    Outbox<int> quick(clock, {.flush = [](QList<int>) -> QCoro::Task<> { co_return; }, .idleWindowMs = 200});
    quick.enqueue(1);
    clock.advance(200);
    EXPECT_EQ(quick.pendingCount(), 0);
}

} // namespace
} // namespace plix
