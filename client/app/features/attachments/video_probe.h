#pragma once

#include "core/async/abort_signal.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace plix {
class Clock;
}

namespace plix::app {

struct VideoFacts {
    int width = 0; // 0 when unknown
    int height = 0;
    qint64 durationMs = 0;
    QByteArray thumbnailJpeg; // empty when no frame came
};

inline constexpr qint64 kVideoProbeTimeoutMs = 15'000;
inline constexpr int kVideoThumbnailMaxWidth = 480;
inline constexpr int kVideoThumbnailQuality = 82;

// Opens the video with QtMultimedia (muted, never shown) for its size and
// duration and its first frame, drawn at most 480 pixels wide as a JPEG.
// Gives up after kVideoProbeTimeoutMs with what it has; never throws for a
// file it cannot read (everything stays unknown).
QCoro::Task<VideoFacts> probeVideo(QString path, Clock &clock, AbortSignal signal);

} // namespace plix::app
