#pragma once

// Uploading one file straight to object storage under a signed form: ask the
// service for the form, post it to the storage host, give back where the
// object is.

#include "core/async/abort_signal.h"
#include "core/uploads/upload_signature.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>

namespace plix {

class Clock;
class StorageTransport;

struct UploadSource {
    UploadScene scene = UploadScene::MessageImage;
    QString fileName;
    QString mimeType;
    QByteArray bytes;  // the file, or
    QString filePath;  // a file streamed from disk
    QString conversationId;
};

struct UploadedFile {
    QString url;
    QString host;
    QString objectKey;
    bool operator==(const UploadedFile &) const = default;
};

// 0..1, never going back; 1 only once the storage accepted the form.
using UploadProgress = std::function<void(double fraction)>;

class SignedUploader {
public:
    // No byte moving either way for this long ends the upload: a dead storage
    // connection must not hold a send back.
    static constexpr qint64 kStallTimeoutMs = 20'000;

    // The collaborators must outlive every upload.
    SignedUploader(UploadSignatureApi &signatures, StorageTransport &transport, Clock &clock);

    // Throws UploadError (InvalidInput, SignatureFailed, UploadFailed,
    // TooLarge for a 413 of the storage) or the signal's reason.
    QCoro::Task<UploadedFile> upload(UploadSource source, UploadProgress progress = {}, AbortSignal signal = {});

private:
    UploadSignatureApi &signatures_;
    StorageTransport &transport_;
    Clock &clock_;
};

} // namespace plix
