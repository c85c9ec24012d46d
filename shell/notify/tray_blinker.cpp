/*
 * Drives the blinking with a repeating timer whose activity is also the on/off state.
 */
#include "shell/notify/tray_blinker.h"

#include "core/time/clock.h"

namespace plix::shell {

TrayBlinker::TrayBlinker(Clock &clock, std::function<void(bool)> showAlertImage, QObject *parent)
    : QObject(parent), show_(std::move(showAlertImage)), timer_(clock.createTimer(this)) {
    timer_->setSingleShot(false);
    connect(timer_.get(), &Timer::timeout, this, [this] {
        alertPhase_ = !alertPhase_;
        show_(alertPhase_);
    });
}

TrayBlinker::~TrayBlinker() = default;

bool TrayBlinker::blinking() const {
    return timer_->isActive();
}

void TrayBlinker::setAlert(bool alert) {
    if (alert) {
        if (timer_->isActive())
            return;
        // The first image is shown by hand, since the timer fires only after a full phase: alert
        // at 0 ms, normal at 500, alert at 1000.
        alertPhase_ = true;
        show_(true);
        timer_->start(kPhaseMs);
        return;
    }
    timer_->stop();
    alertPhase_ = false;
    show_(false);
}

} // namespace plix::shell
