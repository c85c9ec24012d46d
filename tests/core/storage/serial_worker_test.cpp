/*
 * Checks that jobs run in order on a thread of their own, that results and exceptions come back to
 * the awaiting code, and that destroying the worker finishes what is queued. The jobs report
 * through captured references, and the tests read those variables only after awaiting the tasks or
 * destroying the worker.
 */
#include "core/storage/serial_worker.h"

#include "support/await.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <vector>

namespace plix {
namespace {

TEST(SerialWorkerTest, RunsJobsOffTheCallerThreadAndResumesOnIt) {
    SerialWorker worker;
    QThread *const caller = QThread::currentThread();
    QThread *jobThread = nullptr;
    QThread *resumedOn = nullptr;
    auto body = [&]() -> QCoro::Task<int> {
        auto job = worker.run([&] {
            jobThread = QThread::currentThread();
            return 42;
        });
        // The job was submitted above and may already have finished by now; the coroutine must
        // continue on the caller's thread either way.
        const int value = co_await std::move(job);
        resumedOn = QThread::currentThread();
        co_return value;
    };
    EXPECT_EQ(test::await(body()), 42);
    EXPECT_NE(jobThread, caller);
    EXPECT_EQ(resumedOn, caller);
}

TEST(SerialWorkerTest, KeepsSubmissionOrderAndHandsBackExceptions) {
    SerialWorker worker;
    std::vector<int> ran; // written on the worker only, read after it drained
    std::vector<QCoro::Task<int>> tasks;
    for (int i = 0; i < 50; ++i) {
        tasks.push_back(worker.run([&ran, i] {
            ran.push_back(i);
            // Throws for 3, 10, 17 and so on up to 45. The push comes first, so failing jobs are
            // counted in `ran` too.
            if (i % 7 == 3)
                throw std::runtime_error("job failed");
            return i;
        }));
    }
    for (int i = 0; i < 50; ++i) {
        if (i % 7 == 3)
            EXPECT_THROW(test::await(std::move(tasks[i])), std::runtime_error);
        else
            EXPECT_EQ(test::await(std::move(tasks[i])), i);
    }
    // Fatal on a mismatch, because the loop below indexes up to 49.
    ASSERT_EQ(ran.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(ran[i], i);
}

TEST(SerialWorkerTest, DestructionRunsQueuedJobsAndTheirTasksStillEnd) {
    std::vector<QCoro::Task<int>> tasks;
    int ran = 0;
    {
        SerialWorker worker;
        // Holds the worker until the jobs are queued, so most are still
        // waiting when the destructor starts.
        std::promise<void> gate;
        worker.post([opened = gate.get_future().share()] { opened.wait(); });
        for (int i = 0; i < 20; ++i)
            tasks.push_back(worker.run([&ran, i] {
                ++ran;
                return i;
            }));
        gate.set_value();
    }
    // A plain int is enough here: it is read only after the destructor has returned.
    EXPECT_EQ(ran, 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(test::await(std::move(tasks[i]), 2000), i);
}

} // namespace
} // namespace plix
