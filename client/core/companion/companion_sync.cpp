/*
 * Turns outside events into refreshes of the store and decides when a failed one is tried again.
 * The triggers meet in refreshNow, which starts run; once the store's refresh ends, afterRefresh
 * reads the store's status and either resets the retry count or arms the retry timer. That count
 * and timer together form the budget that the event handlers check first.
 */
#include "core/companion/companion_sync.h"

#include "core/companion/companion_rules.h"
#include "core/companion/companion_store.h"
#include "core/time/clock.h"

namespace plix {

CompanionSync::CompanionSync(CompanionStore &store, Clock &clock, QObject *parent)
    : QObject(parent), store_(store), clock_(clock), periodic_(clock.createTimer(this)),
      retry_(clock.createTimer(this)) {
    periodic_->setSingleShot(false);
    connect(periodic_.get(), &Timer::timeout, this, &CompanionSync::tick);
    connect(retry_.get(), &Timer::timeout, this, [this] { refreshNow(false); });
}

CompanionSync::~CompanionSync() = default;

bool CompanionSync::retriesExhausted() const {
    // While the last retry is still waiting the budget is not spent; it is once that timer has
    // fired or been stopped.
    return retries_ >= companion::kMaxRetries && !retry_->isActive();
}

bool CompanionSync::retryArmed() const {
    return retry_->isActive();
}

void CompanionSync::setAccount(const QString &userNo, const QString &baseUrl) {
    signedIn_ = !userNo.isEmpty();
    retries_ = 0;
    // Stopped before the switch, so a retry earned by the previous account cannot fire for the new
    // one.
    retry_->stop();
    store_.setAccount(userNo, baseUrl);
    if (signedIn_)
        refreshNow(false);
}

void CompanionSync::changeSignal() {
    if (!retriesExhausted())
        refreshNow(true);
}

void CompanionSync::realtimeReady() {
    if (!retriesExhausted())
        refreshNow(false);
}

void CompanionSync::networkRecovered() {
    if (!retriesExhausted())
        refreshNow(false);
}

void CompanionSync::setActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    if (!active) {
        retry_->stop();
        periodic_->stop();
        return;
    }
    periodic_->start(companion::kPeriodicRefreshMs);
    if (!retriesExhausted())
        refreshNow(false);
}

void CompanionSync::returnedToRoot() {
    if (!retriesExhausted())
        return;
    retries_ = 0;
    refreshNow(false);
}

void CompanionSync::tick() {
    // Without a summary the periodic tick stays out; the first load is left to the other triggers.
    if (active_ && !store_.isRefreshing() && store_.summary() && !retriesExhausted())
        refreshNow(false);
}

void CompanionSync::refreshNow(bool realtime) {
    if (!signedIn_)
        return;
    [[maybe_unused]] auto task = run(realtime);
}

QCoro::Task<> CompanionSync::run(bool realtime) {
    // Held in the coroutine frame, so the check after the await touches no member if this object
    // is gone.
    const AbortSignal signal = lifetime_.signal();
    auto refresh = store_.refresh(realtime ? CompanionRefreshKind::Realtime : CompanionRefreshKind::Baseline);
    co_await std::move(refresh);
    if (signal.aborted())
        co_return;
    afterRefresh();
}

void CompanionSync::afterRefresh() {
    if (store_.status() == CompanionStatus::Ready) {
        retries_ = 0;
        retry_->stop();
        return;
    }
    if (store_.status() == CompanionStatus::Error && store_.probeRetryable())
        armRetry();
}

void CompanionSync::armRetry() {
    if (!active_ || retry_->isActive() || retries_ >= companion::kMaxRetries)
        return;
    // The delay uses the count before it grows: the first retry waits retryDelayMs(0), the second
    // retryDelayMs(1).
    retry_->start(companion::retryDelayMs(retries_));
    ++retries_;
}

} // namespace plix
