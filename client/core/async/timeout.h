#pragma once

#include "core/async/abort_signal.h"
#include "core/async/deferred.h"
#include "core/async/work.h"
#include "core/errors/error.h"
#include "core/time/clock.h"

#include <QCoro/QCoroTask>

namespace plix {

namespace detail {

template<typename T>
QCoro::Task<T> raceTimeout(Clock &clock, qint64 ms, Work<T> work, AbortSignal signal) {
    signal.throwIfAborted();
    Deferred<T> outcome;
    AbortController timedOut;
    // Owned by this frame, so it stops once the caller has its outcome.
    const auto timer = clock.createTimer();
    QObject::connect(timer.get(), &Timer::timeout, timer.get(), [outcome, timedOut]() mutable {
        if (outcome.reject(TimeoutError()))
            timedOut.abort(TimeoutError());
    });
    timer->start(ms);
    // Detached: when the time-out or the caller's abort wins, this keeps
    // waiting for the work alone and drops its late outcome.
    settleFrom(outcome, std::move(work), anySignal(signal, timedOut.signal()));
    co_return co_await outcome.wait(std::move(signal));
}

} // namespace detail

// Races `factory`'s work against a time-out of `ms` on `clock`. When the
// time-out wins, the caller gets TimeoutError at once, the signal handed to the
// factory aborts with TimeoutError, and the late result (value or exception)
// is dropped. An abort of `signal` ends the wait at once with its reason and
// reaches the work through the same signal. The clock must outlive the wait.
template<WorkFactory F>
QCoro::Task<WorkResult<F>> withTimeout(Clock &clock, qint64 ms, F factory, AbortSignal signal = {}) {
    return detail::raceTimeout(clock, ms, detail::Work<WorkResult<F>>(std::move(factory)), std::move(signal));
}

// As above for work already started, which cannot be told to stop: its late
// result is dropped.
template<typename T>
QCoro::Task<T> withTimeout(Clock &clock, qint64 ms, QCoro::Task<T> task, AbortSignal signal = {}) {
    return detail::raceTimeout(clock, ms, detail::Work<T>([task = std::move(task)]() mutable { return std::move(task); }),
                               std::move(signal));
}

} // namespace plix
