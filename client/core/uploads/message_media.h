#pragma once

// What a photo, video or voice message carries once its files are in storage:
// the sending flow hands a prepared attachment over and puts the payload this
// returns into the message.

#include "core/async/abort_signal.h"
#include "core/messages/image_exif.h"
#include "core/uploads/signed_upload.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>

#include <optional>

namespace plix {

class Clock;

enum class AttachmentKind { Image, Video, Voice };

// A picked file made ready for upload (image preparation done, video probed,
// voice recorded). `file` is what goes to storage; its scene and name are set
// by the upload.
struct PreparedAttachment {
    AttachmentKind kind = AttachmentKind::Image;
    QString localPath; // the picked or recorded file, for the local echo
    UploadSource file;
    int width = 0; // upright, 0 when unknown
    int height = 0;
    qint64 durationMs = 0;
    // Images: the EXIF summary, its location only when the user shares it.
    std::optional<ImImageExif> exif;
    bool animationDropped = false;
    QByteArray thumbnailJpeg; // videos, empty when none could be made
};

// Makes a picked file ready for upload (decoding happens off the GUI thread).
class AttachmentPreparer {
public:
    virtual ~AttachmentPreparer() = default;
    virtual QCoro::Task<PreparedAttachment> prepare(AttachmentKind kind, QString localPath, AbortSignal signal) = 0;
};

// Puts a prepared attachment into storage and answers the message payload.
class AttachmentUploader {
public:
    virtual ~AttachmentUploader() = default;
    virtual QCoro::Task<QJsonObject> upload(PreparedAttachment attachment, QString conversationId,
                                            QString clientMessageId, UploadProgress progress, AbortSignal signal) = 0;
};

class MessageMediaUploader final : public AttachmentUploader {
public:
    // A video's thumbnail may hold its send back this long, then it goes without.
    static constexpr qint64 kThumbnailWaitMs = 10'000;

    MessageMediaUploader(SignedUploader &uploader, Clock &clock) : uploader_(uploader), clock_(clock) {}

    // Uploads the attachment and answers the message payload: {image: {url,
    // objectKey, width, height, exif?}}, {video: {url, objectKey,
    // thumbnailObjectKey?, width?, height?, durationMs?}} or {audio: {url,
    // objectKey, durationMs}}. Throws UploadError or the signal's reason.
    QCoro::Task<QJsonObject> upload(PreparedAttachment attachment, QString conversationId, QString clientMessageId,
                                    UploadProgress progress, AbortSignal signal) override;

private:
    QCoro::Task<QJsonObject> uploadVideo(PreparedAttachment attachment, QString conversationId, QString clientMessageId,
                                         UploadProgress progress, AbortSignal signal);

    SignedUploader &uploader_;
    Clock &clock_;
};

} // namespace plix
