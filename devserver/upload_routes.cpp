/*
 * Registers the routes that sign an upload, answer a voice message with a fixed transcript and set
 * the test switches. The handlers keep no state: they capture the context and the storage by
 * reference, so both must stay alive as long as the router can call them. What the dev route
 * writes into the storage's switches decides how later sign and transcribe calls answer.
 */
#include "devserver/upload_routes.h"

#include "devserver/api_error.h"
#include "devserver/json_input.h"
#include "devserver/messages.h"
#include "devserver/router.h"
#include "devserver/service_context.h"
#include "devserver/upload_storage.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

constexpr int kCapabilityRefused = 43101;

QJsonValue transcribe(ServiceContext &context, UploadStorage &storage, const RouteContext &route) {
    const QJsonObject record = context.messages.record(route.params.value(0));
    // A missing message and one in a conversation the user is not part of get the same 404, so the
    // answer does not tell them apart.
    if (record.isEmpty() ||
        context.messages.participantOfUser(record.value(u"conversationId"_s).toString(), route.user().userNo).isEmpty())
        throw ApiError::notFound(u"Message not found."_s);
    if (record.value(u"messageType"_s).toString() != u"VOICE"_s)
        throw ApiError::badRequest(u"Only voice messages can be transcribed."_s);
    const QString mode = storage.switches().transcript;
    if (mode == u"unsupported"_s)
        throw ApiError(403, kCapabilityRefused, u"This island does not support this feature."_s);
    // "empty" is still a successful answer, with a text of no characters.
    return QJsonObject{{u"text"_s, mode == u"empty"_s ? QString() : u"See you at the harbour at six."_s}};
}

void applySwitches(UploadStorage::Switches &switches, const QJsonObject &body) {
    static const QStringList signatures = {u"ok"_s, u"fail"_s, u"malformed"_s, u"badSignature"_s, u"foreignHost"_s};
    static const QStringList storages = {u"ok"_s, u"403"_s, u"413"_s, u"slow"_s};
    static const QStringList transcripts = {u"canned"_s, u"empty"_s, u"unsupported"_s};
    // An absent key leaves its switch as it was; the value is checked before it is assigned.
    const auto pick = [&body](const QString &key, const QStringList &allowed, QString &into) {
        if (const auto value = input::optionalString(body, key)) {
            if (!allowed.contains(*value))
                throw ApiError::badRequest(u"Unknown value of "_s + key + u"."_s);
            into = *value;
        }
    };
    pick(u"signature"_s, signatures, switches.signature);
    pick(u"storage"_s, storages, switches.storage);
    pick(u"transcript"_s, transcripts, switches.transcript);
    // 500000 becomes 120000 and -5 becomes 0. At 0 the storage does not delay posts, even when its
    // switch says "slow".
    if (const auto ms = input::optionalInteger(body, u"slowMs"_s))
        switches.slowMs = std::clamp<qint64>(*ms, 0, 120'000);
}

} // namespace

void addUploadRoutes(Router &router, ServiceContext &context, UploadStorage &storage) {
    router.add("GET", u"/api/attachment/oss/signature"_s, Access::User, [&context, &storage](const RouteContext &route) {
        const QString conversationId = route.request.queryValue(u"conversationId"_s);
        // The conversation is optional; when one is named, the user must take part in it.
        if (!conversationId.isEmpty() && context.messages.participantOfUser(conversationId, route.user().userNo).isEmpty())
            throw ApiError::notFound(u"Conversation not found."_s);
        return QJsonValue(storage.sign(route.user().userNo, route.request.queryValue(u"scene"_s),
                                       route.request.queryValue(u"fileName"_s)));
    });
    router.add("POST", u"/api/im/messages/{id}/transcribe"_s, Access::User,
               [&context, &storage](const RouteContext &route) { return transcribe(context, storage, route); });
    router.add("POST", u"/__dev/uploads"_s, Access::Dev, [&storage](const RouteContext &route) {
        // An empty object changes no switch, so such a post just reads the storage's origin.
        applySwitches(storage.switches(), input::jsonObjectOrEmpty(route.request.body));
        return QJsonValue(QJsonObject{{u"storageOrigin"_s, storage.origin()}});
    });
}

} // namespace plix::devserver
