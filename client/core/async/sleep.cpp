#include "core/async/sleep.h"

#include "core/async/deferred.h"

namespace plix {

QCoro::Task<> sleepFor(Clock &clock, qint64 ms, AbortSignal signal) {
    signal.throwIfAborted();
    Deferred<> elapsed;
    // Owned by this frame: an abort ends the frame and stops the timer.
    const auto timer = clock.createTimer();
    QObject::connect(timer.get(), &Timer::timeout, timer.get(), [elapsed]() mutable { elapsed.resolve(); });
    timer->start(ms);
    co_await elapsed.wait(std::move(signal));
}

} // namespace plix
