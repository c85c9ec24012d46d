/*
 * Stores the state before signalling a change, so a slot that calls isActive() reads the new
 * value.
 */
#include "app/root/window_activity.h"

namespace plix::app {

void WindowActivity::setActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    emit activeChanged(active);
}

} // namespace plix::app
