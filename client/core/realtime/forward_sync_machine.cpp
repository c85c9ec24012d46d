/*
 * Drives one asynchronous job through attempts, retries and giving up. trigger() starts an attempt
 * or marks one as pending; runAttempt() awaits it and hands the outcome to attemptSucceeded() or
 * attemptFailed(), which clear the round or arm the retry timer. epoch_ ties an outcome to its
 * round, so cancel() can disown a running attempt without stopping its coroutine.
 */
#include "core/realtime/forward_sync_machine.h"

#include "core/async/timeout.h"
#include "core/realtime/realtime_log.h"
#include "core/time/clock.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix {

qint64 forwardSyncBackoffMs(int n) {
    static constexpr qint64 kTable[] = {1'000, 2'000, 4'000, 8'000, 16'000, 30'000};
    return kTable[qBound(0, n, 5)];
}

ForwardSyncMachine::ForwardSyncMachine(ForwardSyncOptions options)
    : options_(std::move(options)), clock_(options_.clock ? *options_.clock : SystemClock::instance()),
      retryTimer_(clock_.createTimer(this)), lastTrigger_(u"resync"_s) {
    QObject::connect(retryTimer_.get(), &Timer::timeout, this, [this] { retryTimerFired(); });
}

ForwardSyncMachine::~ForwardSyncMachine() {
    stopped_ = true;
    ++epoch_;
}

void ForwardSyncMachine::trigger(const QString &trigger) {
    if (stopped_)
        return;
    if (trigger == u"poll") {
        // A waiting retry or a running attempt already does what a poll would ask for.
        if (pending_ || running_ || capped_)
            return;
        startAttempt(trigger, 0);
        return;
    }
    capped_ = false;
    lastTrigger_ = trigger;
    if (running_)
        pending_ = true;
    else
        startAttempt(trigger, 0);
}

void ForwardSyncMachine::retryNow() {
    if (pending_ && !running_ && !stopped_)
        startAttempt(lastTrigger_, failures_);
}

void ForwardSyncMachine::cancel(const QString &reason) {
    retryTimer_->stop();
    // The running attempt holds the old number and drops its outcome when it ends.
    ++epoch_;
    running_ = false;
    // Reported before the fields are cleared, as the report is built from them; a round without
    // failures ends silently.
    if (failures_ > 0 && options_.onAbandoned) {
        const qint64 elapsed = firstFailureMs_ ? clock_.monotonicMs() - *firstFailureMs_ : 0;
        options_.onAbandoned({reason, failures_, elapsed, lastError_});
    }
    pending_ = false;
    failures_ = 0;
    firstFailureMs_.reset();
    lastError_ = nullptr;
    backoffIndex_ = 0;
}

void ForwardSyncMachine::stop(const QString &reason) {
    if (stopped_)
        return;
    stopped_ = true;
    cancel(reason);
}

void ForwardSyncMachine::startAttempt(const QString &trigger, int attempt) {
    retryTimer_->stop();
    running_ = true;
    pending_ = false;
    // Detached: the outcome comes back through the epoch check.
    runAttempt(trigger, attempt, epoch_);
}

QCoro::Task<> ForwardSyncMachine::runAttempt(QString trigger, int attempt, quint64 epoch) {
    QPointer<ForwardSyncMachine> self(this);
    // Read before `run`, which may end this machine's life.
    Clock &clock = clock_;
    const qint64 timeoutMs = options_.attemptTimeoutMs;
    // Copied into the coroutine frame, so the callable outlives the work it started even if the
    // machine is destroyed meanwhile.
    const auto run = options_.run;
    std::exception_ptr error;
    try {
        QCoro::Task<> work = run ? run(trigger, attempt) : []() -> QCoro::Task<> { co_return; }();
        QCoro::Task<> timed = withTimeout(clock, timeoutMs, std::move(work));
        co_await std::move(timed);
    } catch (...) {
        error = std::current_exception();
    }
    // `self` comes first: the other two tests read members of a machine that may be gone.
    if (!self || self->stopped_ || self->epoch_ != epoch)
        co_return;
    if (error)
        self->attemptFailed(error, trigger);
    else
        self->attemptSucceeded(trigger);
}

void ForwardSyncMachine::attemptSucceeded(const QString &trigger) {
    running_ = false;
    if (failures_ > 0 && options_.onRecovered) {
        const qint64 elapsed = firstFailureMs_ ? clock_.monotonicMs() - *firstFailureMs_ : 0;
        options_.onRecovered({trigger, failures_, elapsed});
    }
    failures_ = 0;
    firstFailureMs_.reset();
    lastError_ = nullptr;
    backoffIndex_ = 0;
    // pending_ can only be set here by a trigger that came during the attempt, so it gets a fresh
    // attempt 0.
    if (pending_ && !stopped_)
        startAttempt(lastTrigger_, 0);
}

void ForwardSyncMachine::attemptFailed(std::exception_ptr error, const QString &trigger) {
    running_ = false;
    ++failures_;
    if (!firstFailureMs_)
        firstFailureMs_ = clock_.monotonicMs();
    lastError_ = std::move(error);
    pending_ = true;
    lastTrigger_ = trigger;
    // With a cap of 3, the third failure in a row ends the round: cancel() reports 3 attempts and
    // clears the pending retry. capped_ then holds off polls until another trigger comes.
    if (options_.maxAttempts && failures_ >= *options_.maxAttempts) {
        cancel(u"cap"_s);
        capped_ = true;
        return;
    }
    scheduleRetry();
}

void ForwardSyncMachine::scheduleRetry() {
    // The step also advances when canAttempt refuses: one failure waits 1 s, a refusal then waits
    // 2 s, while the attempt number stays 1.
    retryTimer_->start(forwardSyncBackoffMs(backoffIndex_++));
}

void ForwardSyncMachine::retryTimerFired() {
    if (!pending_ || running_ || stopped_)
        return;
    if (!options_.canAttempt || options_.canAttempt())
        startAttempt(lastTrigger_, failures_);
    else
        scheduleRetry();
}

std::unique_ptr<ForwardSyncMachine> createForwardSyncMachine(ForwardSyncOptions options) {
    return std::make_unique<ForwardSyncMachine>(std::move(options));
}

} // namespace plix
