#pragma once

#include "core/time/clock.h"

#include <memory>

namespace plix {

// Stops a timer and lets the event loop delete it: it may be the very timer
// whose timeout is being handled.
inline void retireTimer(std::unique_ptr<Timer> &timer) {
    if (!timer)
        return;
    timer->stop();
    timer.release()->deleteLater();
}

} // namespace plix
