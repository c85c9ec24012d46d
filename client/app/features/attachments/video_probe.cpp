/*
 * Plays a video muted into an unseen sink just long enough to learn its size, duration and one
 * frame. Loading the media starts playback, and the first valid frame, the end of the media, an
 * error or the timeout resolves one shared wait. Facts gather in a local as they become known, so
 * an early finish still returns what was found.
 */
#include "app/features/attachments/video_probe.h"

#include "core/async/deferred.h"
#include "core/time/clock.h"

#include <QtCore/QBuffer>
#include <QtCore/QUrl>
#include <QtGui/QImageWriter>
#include <QtMultimedia/QAudioOutput>
#include <QtMultimedia/QMediaMetaData>
#include <QtMultimedia/QMediaPlayer>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>

#include <memory>

namespace plix::app {
namespace {

// Wider frames shrink with their proportions, 1920x1080 to 480x270 for instance, while a 320 pixel
// wide frame is not enlarged. Empty bytes mean no thumbnail.
QByteArray thumbnailOf(const QImage &frame) {
    if (frame.isNull())
        return {};
    const QImage scaled = frame.width() > kVideoThumbnailMaxWidth
                              ? frame.scaledToWidth(kVideoThumbnailMaxWidth, Qt::SmoothTransformation)
                              : frame;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kVideoThumbnailQuality);
    if (!writer.write(scaled.convertToFormat(QImage::Format_RGB888)))
        return {};
    return jpeg;
}

} // namespace

QCoro::Task<VideoFacts> probeVideo(QString path, Clock &clock, AbortSignal signal) {
    // Everything lives in this frame; the connections end with it.
    auto player = std::make_unique<QMediaPlayer>();
    QAudioOutput silent;
    silent.setMuted(true);
    player->setAudioOutput(&silent);
    QVideoSink sink;
    player->setVideoOutput(&sink);
    Deferred<> settled;
    VideoFacts facts;
    const auto readMeta = [&] {
        // Called several times as the player learns more: the larger duration wins, so a late 0
        // cannot erase a known one, and the first valid size stays.
        facts.durationMs = std::max<qint64>(facts.durationMs, player->duration());
        const QSize size = player->metaData().value(QMediaMetaData::Resolution).toSize();
        if (size.isValid() && facts.width == 0) {
            facts.width = size.width();
            facts.height = size.height();
        }
    };
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&](const QVideoFrame &frame) {
        // More frames can arrive before the pause takes effect; the first thumbnail is kept.
        if (!frame.isValid() || !facts.thumbnailJpeg.isEmpty())
            return;
        const QImage image = frame.toImage();
        facts.thumbnailJpeg = thumbnailOf(image);
        // Stands in when the metadata gave no resolution.
        if (facts.width == 0 && !image.isNull()) {
            facts.width = image.width();
            facts.height = image.height();
        }
        readMeta();
        player->pause();
        settled.resolve();
    });
    QObject::connect(player.get(), &QMediaPlayer::mediaStatusChanged, &sink, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia) {
            readMeta();
            player->setPosition(1); // the frame at 0.001 s
            // Playback is what makes the player deliver a frame to the sink.
            player->play();
        } else if (status == QMediaPlayer::InvalidMedia || status == QMediaPlayer::EndOfMedia) {
            // No usable frame will come any more, so the wait ends with the facts so far.
            settled.resolve();
        }
    });
    QObject::connect(player.get(), &QMediaPlayer::errorOccurred, &sink, [&] { settled.resolve(); });
    const auto timer = clock.createTimer();
    QObject::connect(timer.get(), &Timer::timeout, timer.get(), [&] { settled.resolve(); });
    // Runs before the source is set, so loading counts towards the limit too.
    timer->start(kVideoProbeTimeoutMs);
    player->setSource(QUrl::fromLocalFile(path));
    try {
        auto waiting = settled.wait(signal);
        co_await std::move(waiting);
    } catch (...) {
        // Reached when the wait itself throws; unreadable files and the timeout resolve it
        // normally instead.
        player->stop();
        throw;
    }
    // Picks up a duration or size that became known after the last callback, which matters most
    // after a timeout.
    readMeta();
    player->stop();
    co_return facts;
}

} // namespace plix::app
