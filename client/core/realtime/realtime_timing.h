#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QtGlobal>

// Timing rules of the realtime line, kept apart so that they can be read and
// tested without a socket.
namespace plix::realtime_timing {

inline constexpr qint64 kDefaultHeartbeatIntervalMs = 25'000;
inline constexpr qint64 kStaleGraceMs = 5'000;
inline constexpr qint64 kMinDeadThresholdMs = 55'000;
inline constexpr qint64 kLivenessCheckPeriodMs = 10'000;
inline constexpr qint64 kReconnectBaseDelayMs = 1'000;
inline constexpr qint64 kReconnectDelayCapMs = 30'000;
inline constexpr qint64 kDefaultAckTimeoutMs = 5'000;
// Thresholds before the first "ready".
inline constexpr qint64 kInitialStaleThresholdMs = 30'000;
inline constexpr qint64 kInitialDeadThresholdMs = 55'000;
// Longest wait from opening a socket to its "ready".
inline constexpr qint64 kOpeningTimeoutMs = kInitialDeadThresholdMs;

// Bounds on the service's heartbeat interval: a zero or tiny value would spin
// the ping timer, a huge one would stop us noticing a dead line.
inline constexpr qint64 kMinHeartbeatIntervalMs = 1'000;
inline constexpr qint64 kMaxHeartbeatIntervalMs = 120'000;

// The ping period for a ready record's `heartbeatIntervalMs`: the default
// when absent, not a number or not positive, else clamped to the bounds.
qint64 heartbeatIntervalFrom(const QJsonValue &value);

inline qint64 staleThresholdFor(qint64 intervalMs) { return intervalMs + kStaleGraceMs; }
inline qint64 deadThresholdFor(qint64 intervalMs) {
    return qMax(kMinDeadThresholdMs, 2 * intervalMs + kStaleGraceMs);
}

// Wait before reconnect attempt `attempt` (0-based): 1, 2, 4, 8, 16, 30, 30 … s.
qint64 reconnectDelayMs(int attempt);

} // namespace plix::realtime_timing
