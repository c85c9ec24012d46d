/*
 * Pure functions that turn a service value or an attempt count into a bounded delay.
 */
#include "core/realtime/realtime_timing.h"

#include <cmath>

namespace plix::realtime_timing {

qint64 heartbeatIntervalFrom(const QJsonValue &value) {
    // A numeric string such as "25000" is not parsed and gives the default.
    if (!value.isDouble())
        return kDefaultHeartbeatIntervalMs;
    const double ms = value.toDouble();
    if (!std::isfinite(ms) || ms <= 0)
        return kDefaultHeartbeatIntervalMs;
    if (ms < double(kMinHeartbeatIntervalMs))
        return kMinHeartbeatIntervalMs;
    if (ms > double(kMaxHeartbeatIntervalMs))
        return kMaxHeartbeatIntervalMs;
    return qint64(ms);
}

qint64 reconnectDelayMs(int attempt) {
    // Past 2^5 the cap applies anyway; stopping the shift there avoids overflow.
    const int exponent = qBound(0, attempt, 5);
    // Attempt 4 gives 16000; attempt 5 gives 32000, cut to 30000.
    return qMin(kReconnectBaseDelayMs << exponent, kReconnectDelayCapMs);
}

} // namespace plix::realtime_timing
