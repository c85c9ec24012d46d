#include "core/async/throttler.h"

namespace plix {

Throttler::Throttler(Clock &clock, qint64 intervalMs, std::function<void()> action, Options options)
    : intervalMs_(qMax<qint64>(0, intervalMs)), options_(options), action_(std::move(action)),
      window_(clock.createTimer()) {
    QObject::connect(window_.get(), &Timer::timeout, window_.get(), [this] { windowEnded(); });
}

void Throttler::call() {
    if (window_->isActive()) {
        trailingPending_ = trailingPending_ || options_.trailing;
        return;
    }
    if (options_.leading) {
        run();
    } else if (options_.trailing) {
        trailingPending_ = true;
        window_->start(intervalMs_);
    }
}

void Throttler::cancel() {
    window_->stop();
    trailingPending_ = false;
}

bool Throttler::flush() {
    if (!trailingPending_)
        return false;
    run();
    return true;
}

void Throttler::windowEnded() {
    if (trailingPending_)
        run();
}

void Throttler::run() {
    // The window opens before the action, so a call made by the action itself
    // is throttled; the action may also destroy this throttler.
    trailingPending_ = false;
    window_->start(intervalMs_);
    action_();
}

} // namespace plix
