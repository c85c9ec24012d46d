#pragma once

#include "core/time/clock.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

namespace plix {

class ManualTimer;

// A clock that moves only when told to. advance() fires every due timer in
// deadline order (timers started at the same deadline fire in start order),
// re-arming repeating ones, so time-dependent rules are tested without sleeps.
class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 startWallMs = 1'700'000'000'000, qint64 startMonotonicMs = 1'000'000);
    ~ManualClock() override;

    qint64 monotonicMs() const override { return monotonic_; }
    qint64 wallMs() const override { return wall_; }
    std::unique_ptr<Timer> createTimer(QObject *parent = nullptr) override;

    // Moves both clocks forward by `ms`, firing due timers on the way.
    void advance(qint64 ms);
    // Moves only the wall clock (a system time change); fires nothing.
    void jumpWall(qint64 ms) { wall_ += ms; }
    // Number of timers currently running.
    int activeTimerCount() const;
    // Deadline of the next running timer, or -1.
    qint64 nextDeadline() const;

private:
    friend class ManualTimer;
    void arm(ManualTimer *timer);
    void disarm(ManualTimer *timer);

    qint64 monotonic_;
    qint64 wall_;
    quint64 sequence_ = 0;
    QList<QPointer<ManualTimer>> timers_;  // running timers
    QList<ManualTimer *> created_;          // every live timer, so none outlives us holding a dangling clock
};

class ManualTimer final : public Timer {
    Q_OBJECT
public:
    ManualTimer(ManualClock *clock, QObject *parent);
    ~ManualTimer() override;

    void start(qint64 intervalMs) override;
    void stop() override;
    bool isActive() const override { return active_; }
    void setSingleShot(bool singleShot) override { singleShot_ = singleShot; }
    bool isSingleShot() const override { return singleShot_; }

private:
    friend class ManualClock;
    ManualClock *clock_;
    qint64 interval_ = 0;
    qint64 deadline_ = 0;
    quint64 order_ = 0;
    bool active_ = false;
    bool singleShot_ = true;
};

} // namespace plix
