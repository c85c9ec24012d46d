/*
 * Computes how wide a voice bubble is drawn and how its length reads, both from a duration in
 * milliseconds.
 */
#include "core/uploads/voice_rules.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {

int voiceBubbleWidth(qint64 durationMs) {
    constexpr int kMin = 90, kMax = 216;
    constexpr double kCapMs = 60'000;
    if (durationMs <= 0)
        return kMin;
    // 30,000 ms is half the cap and gives 90 + 63 = 153.
    return int(std::lround(kMin + (kMax - kMin) * std::min(1.0, double(durationMs) / kCapMs)));
}

QString formatVoiceDuration(qint64 durationMs) {
    // Adding 999 rounds up: 1 ms reads 0:01 and 60,001 ms reads 1:01.
    const qint64 seconds = durationMs <= 0 ? 0 : (durationMs + 999) / 1000;
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

} // namespace plix
