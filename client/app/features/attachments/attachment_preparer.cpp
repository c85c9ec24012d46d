/*
 * Turns a picked file into a PreparedAttachment with the facts and the upload source for its kind.
 * Image work runs on the thread pool and yields new bytes held in memory. Videos and voice
 * recordings are passed on by path, videos after an awaited probe. Failures leave as exceptions,
 * and an abort is noticed at the points where the signal is checked or handed on.
 */
#include "app/features/attachments/attachment_preparer.h"

#include "app/features/attachments/video_probe.h"
#include "core/uploads/image_preparation.h"
#include "core/uploads/photo_exif.h"
#include "core/uploads/pool_task.h"
#include "core/uploads/upload_error.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>

using namespace Qt::StringLiterals;

namespace plix::app {
namespace {

// The file picked by the user, read whole (images are at most tens of MiB).
QByteArray readPicked(const QString &path) {
    QFile file(path);
    // Throws instead of returning empty bytes, so an unreadable file isn't taken for an empty
    // image.
    if (!file.open(QIODevice::ReadOnly))
        throw UploadError(UploadErrorCode::InvalidInput, u"The file cannot be read."_s);
    return file.readAll();
}

} // namespace

AppAttachmentPreparer::AppAttachmentPreparer(const ImageCodec &codec, QThreadPool &pool, Clock &clock,
                                             std::function<bool()> shareLocation)
    : codec_(codec), pool_(pool), clock_(clock), shareLocation_(std::move(shareLocation)) {}

QCoro::Task<PreparedAttachment> AppAttachmentPreparer::prepare(AttachmentKind kind, QString localPath,
                                                              AbortSignal signal) {
    const QFileInfo info(localPath);
    const QString mimeType = QMimeDatabase().mimeTypeForFile(info).name();
    PreparedAttachment prepared{.kind = kind, .localPath = localPath};
    switch (kind) {
    case AttachmentKind::Image: {
        // Asked here, before the job is queued, so the callback doesn't run on a pool thread.
        // Without a callback the answer is false.
        const bool share = shareLocation_ && shareLocation_();
        // A local reference lets the job capture the codec without capturing this. The codec must
        // outlive the job; the other captures are copies.
        const ImageCodec &codec = codec_;
        const QString name = info.fileName();
        auto work = runOnPool<PreparedAttachment>(pool_, [&codec, localPath, name, mimeType, share, prepared] {
            PreparedAttachment result = prepared;
            QByteArray bytes = readPicked(localPath);
            PreparedImage image = prepareImage(codec, PickedImage{name, mimeType, bytes},
                                               ImagePreparationOptions{.maxUploadBytes = kMessageImageMaxBytes});
            // The EXIF data is read from the picked bytes, while width and height are those of the
            // prepared image.
            result.exif = photoExifSummary(bytes, image.width, image.height, share);
            result.width = image.width;
            result.height = image.height;
            result.animationDropped = image.animationDropped;
            // Name and type come from the prepared image too, since preparation may change the
            // format. Its bytes are moved last, when nothing else needs them.
            result.file = UploadSource{.fileName = image.fileName, .mimeType = image.mimeType,
                                       .bytes = std::move(image.bytes)};
            return result;
        });
        PreparedAttachment done = co_await std::move(work);
        // The signal isn't passed to the pool job, so an abort doesn't interrupt it; the finished
        // result is dropped here instead.
        signal.throwIfAborted();
        co_return done;
    }
    case AttachmentKind::Video: {
        // The probe receives the signal itself, so there is no separate check after it.
        auto probing = probeVideo(localPath, clock_, signal);
        const VideoFacts facts = co_await std::move(probing);
        prepared.width = facts.width;
        prepared.height = facts.height;
        prepared.durationMs = facts.durationMs;
        prepared.thumbnailJpeg = facts.thumbnailJpeg;
        prepared.file = UploadSource{.fileName = info.fileName(), .mimeType = mimeType, .filePath = localPath};
        co_return prepared;
    }
    case AttachmentKind::Voice:
        // The type is fixed and the one detected above is ignored for recordings.
        prepared.file = UploadSource{.fileName = info.fileName(), .mimeType = u"audio/mp4"_s, .filePath = localPath};
        co_return prepared;
    }
    // Reached only with a value outside the listed kinds, as each case above returns.
    throw UploadError(UploadErrorCode::InvalidInput, u"Unknown attachment kind"_s);
}

} // namespace plix::app
