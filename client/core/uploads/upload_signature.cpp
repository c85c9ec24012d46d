/*
 * Asks the service for the signed form of one upload and turns the JSON answer into a
 * StorageFormSignature. The request carries the scene's wire name, the file name and, when set,
 * the conversation id. The answer then passes through the schema reader, and a rejection there
 * becomes an UploadError.
 */
#include "core/uploads/upload_signature.h"

#include "core/http/http_client.h"
#include "core/schema/parse.h"
#include "core/schema/schema.h"
#include "core/uploads/upload_error.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The name sent as the query's scene is looked up in this table, so a new UploadScene needs a row
// here as well.
constexpr schema::EnumName<UploadScene> kScenes[] = {
    {"message_image", UploadScene::MessageImage}, {"message_video", UploadScene::MessageVideo},
    {"message_audio", UploadScene::MessageAudio}, {"user_avatar", UploadScene::UserAvatar},
    {"user_upload", UploadScene::UserUpload},     {"onboarding", UploadScene::Onboarding},
    {"dock_image", UploadScene::DockImage},       {"moment_image", UploadScene::MomentImage},
};

} // namespace

QString uploadSceneName(UploadScene scene) {
    return QString(schema::nameOf(kScenes, scene));
}

StorageFormSignature readStorageFormSignature(const QJsonValue &value) {
    schema::Object o(value);
    StorageFormSignature signature{.host = o.required("host", schema::trimmedNonEmptyString),
                                   .objectKey = o.required("objectKey", schema::trimmedNonEmptyString),
                                   .policy = o.required("policy", schema::trimmedNonEmptyString),
                                   .signature = o.required("signature", schema::trimmedNonEmptyString),
                                   .accessKeyId = o.required("accessKeyId", schema::trimmedNonEmptyString)};
    // A blank signUrl leaves the optional unset, so code that finds it set never holds an empty
    // string.
    if (const auto url = o.lenient("signUrl", schema::trimmedString); url && !url->isEmpty())
        signature.signUrl = *url;
    return signature;
}

QCoro::Task<StorageFormSignature> HttpUploadSignatureApi::requestSignature(SignatureQuery query,
                                                                          AbortSignal signal) {
    QueryParams params{{u"scene"_s, uploadSceneName(query.scene)}, {u"fileName"_s, query.fileName}};
    if (!query.conversationId.isEmpty())
        params.set(u"conversationId"_s, query.conversationId);
    // The answer holds the form's secrets: it goes to no observer.
    RequestOptions options{.query = std::move(params),
                           .signal = std::move(signal),
                           .sensitiveResponse = true,
                           .timeoutMs = kTimeoutMs};
    const QString path = u"/api/attachment/oss/signature"_s;
    // The call stays outside the try: only a ValidationError from reading the data becomes
    // SignatureFailed, and the client's own errors reach the caller as they are.
    const QJsonValue data = co_await http_.get(path, std::move(options));
    try {
        co_return schema::parse(data, readStorageFormSignature, "data");
    } catch (const ValidationError &) {
        throw UploadError(UploadErrorCode::SignatureFailed, u"Upload signature response is missing required fields."_s);
    }
}

} // namespace plix
