/*
 * Drives the keyed and the plain serial queue with tasks that stay open until the test settles
 * them by name. Script records the start order and the signal given to a task, while watch()
 * records what the caller of enqueue() received, so the work and its caller can be checked apart.
 * After a gate is settled or a signal aborted, drainEvents() has to run before the effects are
 * read.
 */
#include "core/async/serial_queue.h"

#include "outcome.h"
#include "support/await.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <gtest/gtest.h>

using namespace plix;
using namespace Qt::StringLiterals;
using plix::test::drainEvents;
using plix::test::watch;

namespace {

// Tasks that log when they start and finish when the test opens their gate.
struct Script {
    QStringList started;
    QMap<QString, Deferred<QString>> gates;
    QMap<QString, AbortSignal> workSignals;

    // The gate is created here, before the task is queued, so it exists whenever the task starts.
    // The returned closure keeps a pointer to this Script, which must therefore outlive the queued
    // work.
    auto task(const QString &name) {
        gates.insert(name, Deferred<QString>());
        return [this, name](AbortSignal signal) {
            started << name;
            workSignals.insert(name, signal);
            // value() hands out a copy of the Deferred, so this relies on copies sharing one
            // state: finish() and fail() settle the entry kept in the map.
            return gates.value(name).wait({});
        };
    }
    // The name must have gone through task() first, because operator[] would otherwise insert a
    // new gate that no task waits on.
    void finish(const QString &name) { gates[name].resolve(name); }
    void fail(const QString &name) { gates[name].reject(StorageError(u"write failed"_s)); }
};

} // namespace

TEST(KeyedSerialQueue, RunsEachKeyInOrderAndKeysConcurrentlyPastAFailure) {
    KeyedSerialQueue queue;
    Script script;
    auto a1 = watch(queue.enqueue(u"a"_s, script.task(u"a1"_s)));
    auto a2 = watch(queue.enqueue(u"a"_s, script.task(u"a2"_s)));
    auto a3 = watch(queue.enqueue(u"a"_s, script.task(u"a3"_s)));
    auto b1 = watch(queue.enqueue(u"b"_s, script.task(u"b1"_s)));
    // No events have been drained yet, so the first task of a key starts inside enqueue() itself.
    // The size of 3 below counts the running a1 along with the waiting a2 and a3.
    EXPECT_EQ(script.started, (QStringList{u"a1"_s, u"b1"_s}));
    EXPECT_EQ(queue.size(u"a"_s), 3);
    EXPECT_EQ(queue.activeKeyCount(), 2);

    script.finish(u"b1"_s);
    drainEvents();
    EXPECT_EQ(b1->value, u"b1"_s);
    EXPECT_EQ(queue.activeKeyCount(), 1); // an idle key is dropped

    script.finish(u"a1"_s);
    drainEvents();
    EXPECT_EQ(script.started.last(), u"a2"_s);
    // A failed task must release its key just as a finished one does, or a3 would never start.
    script.fail(u"a2"_s);
    drainEvents();
    EXPECT_EQ(a2->errorName(), u"StorageError");
    EXPECT_EQ(script.started.last(), u"a3"_s);
    script.finish(u"a3"_s);
    drainEvents();

    EXPECT_EQ(script.started, (QStringList{u"a1"_s, u"b1"_s, u"a2"_s, u"a3"_s}));
    EXPECT_EQ(a1->value, u"a1"_s);
    EXPECT_EQ(a3->value, u"a3"_s);
    EXPECT_EQ(queue.activeKeyCount(), 0);
    EXPECT_EQ(queue.size(u"a"_s), 0);
}

TEST(KeyedSerialQueue, KeysComeAndGoWithoutPilingUp) {
    KeyedSerialQueue queue;
    for (int i = 0; i < 100; ++i) {
        auto out = watch(queue.enqueue(QString::number(i), []() -> QCoro::Task<> { co_return; }));
        drainEvents();
        EXPECT_TRUE(out->done);
    }
    EXPECT_EQ(queue.activeKeyCount(), 0);
}

TEST(SerialQueue, CallerLeavingSkipsItsQueuedTaskAndSignalsItsRunningOne) {
    SerialQueue queue;
    Script script;
    AbortController runningCaller;
    AbortController queuedCaller;
    auto running = watch(queue.enqueue(script.task(u"running"_s), runningCaller.signal()));
    auto skipped = watch(queue.enqueue(script.task(u"skipped"_s), queuedCaller.signal()));
    auto next = watch(queue.enqueue(script.task(u"next"_s)));

    queuedCaller.abort();
    runningCaller.abort();
    drainEvents();
    // Both callers leave at once; the running task still holds the queue.
    EXPECT_EQ(skipped->errorName(), u"AbortError");
    EXPECT_EQ(running->errorName(), u"AbortError");
    EXPECT_TRUE(script.workSignals.value(u"running"_s).aborted());
    // Aborting frees the caller, not the queue: "next" may start only once the running work has
    // really ended, otherwise two tasks would overlap.
    EXPECT_EQ(script.started, QStringList{u"running"_s});

    script.finish(u"running"_s);
    drainEvents();
    EXPECT_EQ(script.started, (QStringList{u"running"_s, u"next"_s}));
    script.finish(u"next"_s);
    drainEvents();
    EXPECT_EQ(next->value, u"next"_s);
    EXPECT_EQ(queue.size(), 0);
}

TEST(SerialQueue, DestroyingItFailsTasksNotStartedAndLetsTheRunningOneFinish) {
    Script script;
    std::shared_ptr<test::Outcome<QString>> running;
    std::shared_ptr<test::Outcome<QString>> queued;
    {
        // The inner scope destroys the queue with one task running and one waiting. Script lives
        // outside it, so the running task's gate can still be resolved afterwards.
        SerialQueue queue;
        running = watch(queue.enqueue(script.task(u"running"_s)));
        queued = watch(queue.enqueue(script.task(u"queued"_s)));
    }
    drainEvents();
    EXPECT_EQ(queued->errorName(), u"AbortError");
    EXPECT_FALSE(running->done);
    script.finish(u"running"_s);
    drainEvents();
    EXPECT_EQ(running->value, u"running"_s);
    EXPECT_EQ(script.started, QStringList{u"running"_s});
}
