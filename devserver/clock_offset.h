#pragma once

#include "core/time/clock.h"

#include <atomic>

namespace plix::devserver {

// The service's clock: real time shifted by an offset that the test-control
// surface can advance, so token, code and rate-limit expiry can be tested
// without waiting. Timers run on real time. Read routes on worker threads
// read it too, so the offset is atomic.
class OffsetClock final : public Clock {
public:
    explicit OffsetClock(Clock &base) : base_(base) {}

    qint64 monotonicMs() const override { return base_.monotonicMs() + offsetMs_; }
    qint64 wallMs() const override { return base_.wallMs() + offsetMs_; }
    std::unique_ptr<Timer> createTimer(QObject *parent = nullptr) override;

    void advance(qint64 ms);
    qint64 offsetMs() const { return offsetMs_; }

private:
    Clock &base_;
    std::atomic<qint64> offsetMs_ = 0;
};

} // namespace plix::devserver
