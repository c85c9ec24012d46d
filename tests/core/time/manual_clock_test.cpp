/*
 * Checks a clock that moves only when it is told to, along with the timers it hands out. The first
 * three tests connect timeout signals to lambdas, start the timers and call advance, which runs
 * the callbacks that fall due before it returns. The last test destroys the clock first and goes
 * on using its timers, so a timer must notice that its clock is gone.
 */
#include "core/time/manual_clock.h"

#include <gtest/gtest.h>

using plix::ManualClock;
using namespace Qt::StringLiterals;

TEST(ManualClock, FiresDueTimersInDeadlineOrderAndMovesBothClocks) {
    ManualClock clock(5'000, 100);
    QStringList fired;
    auto late = clock.createTimer();
    auto early = clock.createTimer();
    QObject context;
    QObject::connect(late.get(), &plix::Timer::timeout, &context, [&] { fired << u"late"_s; });
    QObject::connect(early.get(), &plix::Timer::timeout, &context, [&] {
        fired << u"early"_s;
        // The callback sees the clock at its own deadline, 100 + 10 = 110, not at 115 where this
        // advance ends.
        EXPECT_EQ(clock.monotonicMs(), 110);
        EXPECT_EQ(clock.wallMs(), 5'010);
    });
    late->start(20);
    early->start(10);

    clock.advance(15);
    EXPECT_EQ(fired, QStringList{u"early"_s});
    clock.advance(5);
    EXPECT_EQ(fired, (QStringList{u"early"_s, u"late"_s}));
    EXPECT_EQ(clock.monotonicMs(), 120);
    EXPECT_FALSE(late->isActive());
}

TEST(ManualClock, RepeatingTimerFiresOncePerIntervalAndStopsWhenDestroyed) {
    ManualClock clock;
    int count = 0;
    QObject context;
    {
        auto timer = clock.createTimer();
        timer->setSingleShot(false);
        QObject::connect(timer.get(), &plix::Timer::timeout, &context, [&] { ++count; });
        timer->start(0); // a zero interval must not spin
        clock.advance(3);
        // Four firings in 3 ms: one at the start and one for each millisecond.
        EXPECT_EQ(count, 4);
        timer->start(10);
        clock.advance(35);
        // Starting again replaces the zero interval. Within 35 ms the deadlines 10, 20 and 30
        // pass, so 4 + 3 = 7.
        EXPECT_EQ(count, 7);
    }
    EXPECT_EQ(clock.activeTimerCount(), 0);
    clock.advance(100);
    EXPECT_EQ(count, 7);
}

TEST(ManualClock, TimerStartedFromATimeoutRunsWithinTheSameAdvance) {
    ManualClock clock;
    auto first = clock.createTimer();
    auto second = clock.createTimer();
    QObject context;
    bool secondFired = false;
    QObject::connect(first.get(), &plix::Timer::timeout, &context, [&] { second->start(5); });
    QObject::connect(second.get(), &plix::Timer::timeout, &context, [&] { secondFired = true; });
    first->start(5);
    // The second timer is due at 5 + 5 = 10, the very end of this step, so advance must look for
    // new deadlines after each callback and include its end point.
    clock.advance(10);
    EXPECT_TRUE(secondFired);
}

TEST(ManualClock, TimersMayOutliveTheClock) {
    auto clock = std::make_unique<ManualClock>();
    auto stopped = clock->createTimer();
    auto running = clock->createTimer();
    running->start(10);
    clock.reset();
    EXPECT_FALSE(running->isActive());
    running->start(5); // a no-op once the clock is gone
    stopped.reset();   // must not touch the destroyed clock
    running.reset();
}
