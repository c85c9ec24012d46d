#pragma once

#include "core/async/abort_signal.h"
#include "core/async/deferred.h"
#include "core/async/work.h"
#include "core/errors/error.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <memory>

namespace plix::detail {

// The engine of the serial queues: runs queued jobs one after another, in
// submission order, each to its end whatever its outcome.
class SerialLane : public std::enable_shared_from_this<SerialLane> {
public:
    class Job {
    public:
        virtual ~Job() = default;
        virtual QCoro::Task<> run() = 0;
        // The lane was closed before the job's turn came.
        virtual void abandon() = 0;
    };

    // Appends `job` and, when the lane is idle, starts it at once.
    void push(std::unique_ptr<Job> job);
    // Abandons every job that has not started; the running one finishes.
    void close();

    // Jobs queued or running.
    int size() const { return int(jobs_.size()) + (running_ ? 1 : 0); }
    // Called each time the lane runs dry.
    std::function<void()> onIdle;

private:
    static QCoro::Task<> pump(std::shared_ptr<SerialLane> self);

    std::deque<std::unique_ptr<Job>> jobs_;
    bool running_ = false;
    bool closed_ = false;
};

template<typename T>
class SerialJob final : public SerialLane::Job {
public:
    SerialJob(Work<T> work, Deferred<T> result, AbortSignal signal)
        : work_(std::move(work)), result_(std::move(result)), signal_(std::move(signal)) {}

    QCoro::Task<> run() override { return execute(std::move(work_), result_, signal_); }
    void abandon() override { result_.reject(AbortError(QStringLiteral("The queue was closed"))); }

private:
    static QCoro::Task<> execute(Work<T> work, Deferred<T> result, AbortSignal signal) {
        // A caller that left while queued does not get its work started.
        if (signal.aborted()) {
            result.reject(signal.reason());
            // clang-tidy 14 sequences this against the moves of the co_await below.
            co_return; // NOLINT(bugprone-use-after-move)
        }
        co_await settleFrom(std::move(result), std::move(work), std::move(signal));
    }

    Work<T> work_;
    Deferred<T> result_;
    AbortSignal signal_;
};

// Queues `factory` on `lane` and returns the caller's view of its outcome.
template<WorkFactory F>
QCoro::Task<WorkResult<F>> enqueueOn(SerialLane &lane, F factory, AbortSignal signal) {
    using T = WorkResult<F>;
    Deferred<T> result;
    lane.push(std::make_unique<SerialJob<T>>(Work<T>(std::move(factory)), result, signal));
    return result.wait(std::move(signal));
}

} // namespace plix::detail
