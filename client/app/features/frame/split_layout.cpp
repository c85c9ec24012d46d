/*
 * Decides from the window size whether the list and a conversation share the window. The first
 * size is adopted at once. Later ones pass through consider(), which times a differing layout
 * before adopt() applies it and emits changed().
 */
#include "app/features/frame/split_layout.h"

#include "core/time/clock.h"

#include <algorithm>
#include <cmath>

namespace plix::app {

SplitLayout::State SplitLayout::resolve(int width, int height, bool enabled) {
    if (!enabled || width < kMinWidth || height <= 0)
        return {};
    // Width 740 gives 281, raised to 300; 1000 gives 380; 1200 gives 456, cut to 430.
    const int list = int(std::lround(width * kListPaneRatio));
    return {.split = true, .listPaneWidth = std::clamp(list, kListPaneMin, kListPaneMax)};
}

SplitLayout::SplitLayout(Clock &clock, QObject *parent)
    : QObject(parent), settle_(clock.createTimer(this)) {
    settle_->setSingleShot(true);
    connect(settle_.get(), &Timer::timeout, this, [this] { adopt(pending_); });
}

SplitLayout::~SplitLayout() = default;

void SplitLayout::setWindowSize(int width, int height) {
    width_ = width;
    height_ = height;
    if (!sized_) {
        sized_ = true;
        adopt(resolve(width_, height_, enabled_));
        return;
    }
    consider(resolve(width_, height_, enabled_));
}

void SplitLayout::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (sized_)
        consider(resolve(width_, height_, enabled_));
}

void SplitLayout::consider(State wanted) {
    if (wanted == state_) {
        settle_->stop();
        return;
    }
    // The same wish leaves the timer running; restarting it on each resize step would put the
    // change off until the resizing paused.
    if (settle_->isActive() && wanted == pending_)
        return;
    pending_ = wanted;
    settle_->start(kSettleMs);
}

void SplitLayout::adopt(State next) {
    settle_->stop();
    if (next == state_)
        return;
    state_ = next;
    emit changed();
}

} // namespace plix::app
