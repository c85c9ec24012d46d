#pragma once

#include <QtCore/QString>

namespace plix {

inline constexpr qint64 kVoiceMinDurationMs = 500;
inline constexpr qint64 kVoiceMaxDurationMs = 300'000;
inline constexpr qint64 kVoiceCountdownThresholdMs = 10'000;

// 90 + 126 × min(1, duration / 60 s) pixels, rounded; 90 when unknown.
int voiceBubbleWidth(qint64 durationMs);
// Whole seconds rounded up, as "m:ss".
QString formatVoiceDuration(qint64 durationMs);

} // namespace plix
