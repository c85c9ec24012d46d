/*
 * Runs jobs one at a time through a single pump() coroutine, which push() starts when none is
 * running.
 */
#include "core/async/serial_lane.h"

namespace plix::detail {

void SerialLane::push(std::unique_ptr<Job> job) {
    if (closed_) {
        job->abandon();
        return;
    }
    jobs_.push_back(std::move(job));
    if (!running_)
        pump(shared_from_this());
}

void SerialLane::close() {
    closed_ = true;
    onIdle = nullptr;
    for (auto &job : std::exchange(jobs_, {}))
        job->abandon();
}

// Holding self by shared pointer keeps the lane alive while a job is suspended.
QCoro::Task<> SerialLane::pump(std::shared_ptr<SerialLane> self) {
    self->running_ = true;
    while (!self->jobs_.empty()) {
        auto job = std::move(self->jobs_.front());
        // Removed before it runs, so close() cannot abandon a started job and size() counts it
        // through running_ alone.
        self->jobs_.pop_front();
        co_await job->run();
    }
    self->running_ = false;
    if (self->onIdle)
        self->onIdle();
}

} // namespace plix::detail
