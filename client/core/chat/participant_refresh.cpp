/*
 * Starts a fetch on request, or notes the request in again_ while one runs; a request during the
 * timer's wait adds nothing, as a run is already due.
 */
#include "core/chat/participant_refresh.h"

#include "core/time/clock.h"

namespace plix {

ParticipantRefresh::ParticipantRefresh(Clock &clock, std::function<QCoro::Task<>()> fetch)
    : clock_(clock), fetch_(std::move(fetch)), timer_(clock.createTimer()) {
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &Timer::timeout, timer_.get(), [this] { run(); });
}

ParticipantRefresh::~ParticipantRefresh() = default;

bool ParticipantRefresh::waiting() const { return timer_->isActive(); }

void ParticipantRefresh::request() {
    if (running_) {
        again_ = true;
        return;
    }
    if (waiting())
        return;
    run();
}

QCoro::Task<> ParticipantRefresh::run() {
    const AbortSignal alive = lifetime_.signal();
    running_ = true;
    lastStartMs_ = clock_.monotonicMs();
    try {
        auto fetching = fetch_();
        co_await std::move(fetching);
    } catch (...) {
        // The fetch keeps what it had; the next request tries again.
    }
    // The object may be destroyed during the await, so the local signal is checked before any
    // member is touched.
    if (alive.aborted())
        co_return;
    running_ = false;
    if (!std::exchange(again_, false))
        co_return;
    // Counted from the start: a fetch that took 2000 ms waits 3000 more, one that took 6000 is
    // followed at once.
    const qint64 wait = lastStartMs_ + kSpacingMs - clock_.monotonicMs();
    if (wait > 0)
        timer_->start(wait);
    else
        run();
}

} // namespace plix
