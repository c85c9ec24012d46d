// Pure work split over a pool: every part runs once, the caller waits for
// all, failures come back in part order, and a busy pool never stalls it;
// and work moved to a pool whole.
#include "core/async/fork_join.h"
#include "core/async/off_thread.h"
#include "support/await.h"

#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

using namespace plix;

namespace {

// The 500 counters are atomic because parts may run on several threads at once. The null pool goes
// through the same check, so the helper must also work without a pool.
TEST(ForkJoin, RunsEveryPartOnceBeforeReturning) {
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    for (QThreadPool *used : {&pool, static_cast<QThreadPool *>(nullptr)}) {
        std::vector<std::atomic<int>> runs(500);
        forkJoin(used, qsizetype(runs.size()), [&](qsizetype part) { runs[size_t(part)].fetch_add(1); });
        for (size_t i = 0; i < runs.size(); ++i)
            ASSERT_EQ(runs[i].load(), 1) << "part " << i;
    }
}

TEST(ForkJoin, RethrowsTheLowestFailingPartAfterAllRan) {
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    std::atomic<int> ran{0};
    try {
        forkJoin(&pool, 400, [&](qsizetype part) {
            ran.fetch_add(1);
            // Parts 7 and 300 both throw, and the message carries the index, so "7" shows that the
            // choice goes by index, not by which failed first.
            if (part == 7 || part == 300)
                throw std::runtime_error(std::to_string(part));
        });
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "7");
    }
    EXPECT_EQ(ran.load(), 400);
}

TEST(ForkJoin, TheCallerRunsEverythingWhenThePoolIsBusy) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // This task holds the only thread until release is set, which happens after forkJoin returns,
    // so waiting for a free thread would hang here. It also leaves the caller as the only writer,
    // so order needs no lock.
    pool.start([released] { released.wait(); });
    std::vector<int> order;
    forkJoin(&pool, 5, [&](qsizetype part) { order.push_back(int(part)); });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    release.set_value();
    pool.waitForDone();
}

TEST(ForkJoin, PartsFollowTheSizeAndTheThreads) {
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    // 1,000,000 by 10 is capped at 4, the three threads plus the caller; 250 by 100 gives 2; sizes
    // 99 and 0 still give 1.
    const struct {
        QThreadPool *pool;
        qsizetype size, minPart, parts;
    } cases[] = {
        {nullptr, 1'000'000, 10, 1}, {&pool, 1'000'000, 10, 4}, {&pool, 250, 100, 2},
        {&pool, 99, 100, 1},         {&pool, 0, 100, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(forkJoinParts(c.pool, c.size, c.minPart), c.parts) << c.size << " by " << c.minPart;
}

// Work moved off the event loop runs on a pool thread and comes back, value
// or failure, to the awaiting coroutine on the application's thread.
TEST(OffThread, RunsOnThePoolAndResumesOnTheCallersThread) {
    QThreadPool pool;
    QThread *const caller = QThread::currentThread();
    auto value = plix::test::await(offThread(&pool, [caller] { return QThread::currentThread() != caller; }));
    EXPECT_TRUE(value);
    bool resumedHere = false;
    auto failing = [&]() -> QCoro::Task<> {
        try {
            co_await offThread(&pool, []() -> int { throw std::runtime_error("bad"); });
        } catch (const std::runtime_error &error) {
            resumedHere = QThread::currentThread() == caller && std::string(error.what()) == "bad";
        }
    };
    plix::test::await(failing());
    EXPECT_TRUE(resumedHere);
    EXPECT_EQ(plix::test::await(offThread(nullptr, [] { return 7; })), 7);
}

} // namespace
