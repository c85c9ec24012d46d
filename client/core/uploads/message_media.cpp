/*
 * Uploads the file of a prepared attachment and describes the stored object as JSON under one
 * top-level key: image, video or audio. upload() branches on the kind and handles images and voice
 * itself. It passes videos to uploadVideo(), which runs a second upload for the thumbnail beside
 * the main one. The payload is built once the main upload has finished, so a failed upload throws
 * and leaves no partial payload.
 */
#include "core/uploads/message_media.h"

#include "core/async/timeout.h"
#include "core/uploads/upload_error.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Zero or less counts as unknown and leaves the key out: a width of 0 gives a payload without
// "width", not one with "width": 0.
void putPositive(QJsonObject &object, const QString &key, qint64 value) {
    if (value > 0)
        object.insert(key, value);
}

} // namespace

QCoro::Task<QJsonObject> MessageMediaUploader::upload(PreparedAttachment attachment, QString conversationId,
                                                      QString clientMessageId, UploadProgress progress,
                                                      AbortSignal signal) {
    // Copied, not moved: the video branch still needs conversationId for the thumbnail's own
    // upload.
    attachment.file.conversationId = conversationId;
    switch (attachment.kind) {
    case AttachmentKind::Image: {
        attachment.file.scene = UploadScene::MessageImage;
        auto task = uploader_.upload(std::move(attachment.file), std::move(progress), std::move(signal));
        const UploadedFile stored = co_await std::move(task);
        QJsonObject image{{u"url"_s, stored.url}, {u"objectKey"_s, stored.objectKey}};
        putPositive(image, u"width"_s, attachment.width);
        putPositive(image, u"height"_s, attachment.height);
        // A summary that turns into an empty object is dropped too, so the "exif" key is never
        // present without content.
        if (attachment.exif) {
            const QJsonObject exif = imageExifToJson(*attachment.exif);
            if (!exif.isEmpty())
                image.insert(u"exif"_s, exif);
        }
        co_return QJsonObject{{u"image"_s, image}};
    }
    case AttachmentKind::Video: {
        auto task = uploadVideo(std::move(attachment), std::move(conversationId), std::move(clientMessageId),
                                std::move(progress), std::move(signal));
        co_return co_await std::move(task);
    }
    case AttachmentKind::Voice: {
        attachment.file.scene = UploadScene::MessageAudio;
        // The recording's own name is replaced, so message id "abc" is stored under the file name
        // "abc.m4a".
        attachment.file.fileName = clientMessageId + u".m4a"_s;
        attachment.file.mimeType = u"audio/mp4"_s;
        auto task = uploader_.upload(std::move(attachment.file), std::move(progress), std::move(signal));
        const UploadedFile stored = co_await std::move(task);
        QJsonObject audio{{u"url"_s, stored.url}, {u"objectKey"_s, stored.objectKey}};
        putPositive(audio, u"durationMs"_s, attachment.durationMs);
        co_return QJsonObject{{u"audio"_s, audio}};
    }
    }
    // Reached only when kind holds a value outside the enumerators, since each case above returns.
    throw UploadError(UploadErrorCode::InvalidInput, u"Unknown attachment kind"_s);
}

QCoro::Task<QJsonObject> MessageMediaUploader::uploadVideo(PreparedAttachment attachment, QString conversationId,
                                                           QString clientMessageId, UploadProgress progress,
                                                           AbortSignal signal) {
    attachment.file.scene = UploadScene::MessageVideo;
    // The thumbnail goes alongside; its failure or delay only leaves it out.
    std::optional<QCoro::Task<UploadedFile>> thumbnail;
    // Without thumbnail bytes the optional stays empty and the payload has no thumbnailObjectKey.
    if (!attachment.thumbnailJpeg.isEmpty()) {
        UploadSource source{.scene = UploadScene::MessageImage,
                            .fileName = u"video-thumbnail-"_s + clientMessageId + u".jpg"_s,
                            .mimeType = u"image/jpeg"_s,
                            .bytes = attachment.thumbnailJpeg,
                            .conversationId = conversationId};
        // The empty progress callback keeps the reported fraction tied to the video file alone.
        // The signal is copied because the main upload below needs it as well.
        thumbnail = withTimeout(clock_, kThumbnailWaitMs, uploader_.upload(std::move(source), {}, signal), signal);
    }
    // Started after the thumbnail but before it is awaited, so both uploads overlap. If this one
    // throws, the thumbnail's result is never looked at.
    auto task = uploader_.upload(std::move(attachment.file), std::move(progress), signal);
    const UploadedFile stored = co_await std::move(task);
    QJsonObject video{{u"url"_s, stored.url}, {u"objectKey"_s, stored.objectKey}};
    if (thumbnail) {
        try {
            const UploadedFile thumb = co_await std::move(*thumbnail);
            video.insert(u"thumbnailObjectKey"_s, thumb.objectKey);
        } catch (const AbortError &) {
            // An abort must not be swallowed like other thumbnail errors, or a cancelled send
            // would still get a payload.
            throw;
        } catch (...) {
        }
    }
    // Only attachment.file was moved from, so the remaining fields are still intact here.
    putPositive(video, u"width"_s, attachment.width);
    putPositive(video, u"height"_s, attachment.height);
    putPositive(video, u"durationMs"_s, attachment.durationMs);
    co_return QJsonObject{{u"video"_s, video}};
}

} // namespace plix
