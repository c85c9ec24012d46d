/*
 * Shifts a base clock forward by an offset that can only grow: zero and negative steps are
 * dropped.
 */
#include "devserver/clock_offset.h"

namespace plix::devserver {

std::unique_ptr<Timer> OffsetClock::createTimer(QObject *parent) {
    return base_.createTimer(parent);
}

void OffsetClock::advance(qint64 ms) {
    if (ms > 0)
        offsetMs_ += ms;
}

} // namespace plix::devserver
