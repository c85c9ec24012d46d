#pragma once

// The signed storage form the service hands out for one upload, and the call
// that asks for it.

#include "core/async/abort_signal.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <optional>

namespace plix {

class HttpClient;

// What an uploaded file is for; the service signs per scene.
enum class UploadScene { MessageImage, MessageVideo, MessageAudio, UserAvatar, UserUpload, Onboarding, DockImage, MomentImage };

QString uploadSceneName(UploadScene scene);

// `policy`, `signature` and `accessKeyId` are secrets of this one upload:
// they are sent to the storage and never logged or shown.
struct StorageFormSignature {
    QString host;      // where the form is posted
    QString objectKey;
    QString policy;
    QString signature;
    QString accessKeyId;
    std::optional<QString> signUrl; // how the stored object is read, when given
};

// Reads the answer; every field is trimmed and all but signUrl must be
// non-empty (ValidationError).
StorageFormSignature readStorageFormSignature(const QJsonValue &value);

struct SignatureQuery {
    UploadScene scene = UploadScene::MessageImage;
    QString fileName;
    QString conversationId; // empty: not sent
};

class UploadSignatureApi {
public:
    virtual ~UploadSignatureApi() = default;
    // Throws UploadError (SignatureFailed) for an answer that does not read,
    // and the HTTP client's errors as they are.
    virtual QCoro::Task<StorageFormSignature> requestSignature(SignatureQuery query, AbortSignal signal) = 0;
};

// GET /api/attachment/oss/signature over the service's HTTP client.
class HttpUploadSignatureApi final : public UploadSignatureApi {
public:
    static constexpr qint64 kTimeoutMs = 15'000;

    explicit HttpUploadSignatureApi(HttpClient &http) : http_(http) {}
    QCoro::Task<StorageFormSignature> requestSignature(SignatureQuery query, AbortSignal signal) override;

private:
    HttpClient &http_;
};

} // namespace plix
