#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <variant>

namespace plix {

// Runs jobs one at a time on its own thread, in the order they were submitted,
// and hands each result back to the thread that created the worker, where the
// awaiting coroutine resumes. Create and use it from one thread with an event
// loop. Destruction runs every job already queued, then joins the thread; the
// results of those jobs still reach their coroutines through the event loop.
class SerialWorker {
public:
    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    // Queues `job` (called on the worker thread) with no result to hand back.
    void post(std::function<void()> job);

    // Queues `fn` (called on the worker thread) and returns a task that ends
    // with its result or rethrows its exception. The job is queued at the call,
    // not when the task is first awaited.
    template<typename Fn>
    auto run(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &>>;

private:
    template<typename T>
    struct Job;
    template<typename T>
    class JobAwaiter;
    class Mailbox;

    template<typename T>
    static QCoro::Task<T> settle(std::shared_ptr<Job<T>> job);
    void deliver(std::function<void()> completion);
    void loop();

    Mailbox *mailbox_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

// Lives on the creating thread; completions are posted to it. It outlives the
// worker when completions are still in flight (see ~SerialWorker).
class SerialWorker::Mailbox final : public QObject {
public:
    int outstanding = 0;
};

template<typename T>
struct SerialWorker::Job {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    // Written on the worker before the completion is posted, read after it
    // is delivered: the event queue orders the two.
    std::optional<Value> value;
    std::exception_ptr error;
    // Touched on the creating thread only.
    bool done = false;
    std::coroutine_handle<> waiter;

    void finish() {
        done = true;
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

template<typename T>
class SerialWorker::JobAwaiter {
public:
    explicit JobAwaiter(std::shared_ptr<Job<T>> job) : job_(std::move(job)) {}
    bool await_ready() const noexcept { return job_->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { job_->waiter = waiter; }
    T await_resume() {
        if (job_->error)
            std::rethrow_exception(job_->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*job_->value);
    }

private:
    std::shared_ptr<Job<T>> job_;
};

template<typename T>
QCoro::Task<T> SerialWorker::settle(std::shared_ptr<Job<T>> job) {
    co_return co_await JobAwaiter<T>(std::move(job));
}

template<typename Fn>
auto SerialWorker::run(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &>> {
    using T = std::invoke_result_t<Fn &>;
    auto job = std::make_shared<Job<T>>();
    ++mailbox_->outstanding;
    post([this, job, fn = std::move(fn)]() mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                fn();
                job->value.emplace();
            } else {
                job->value.emplace(fn());
            }
        } catch (...) {
            job->error = std::current_exception();
        }
        deliver([job] { job->finish(); });
    });
    return settle<T>(std::move(job));
}

} // namespace plix
