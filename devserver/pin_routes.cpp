#include "devserver/pin_routes.h"

#include "devserver/api_error.h"
#include "devserver/clock_offset.h"
#include "devserver/island_pins.h"
#include "devserver/json_input.h"
#include "devserver/json_text.h"
#include "devserver/realtime_hub.h"
#include "devserver/router.h"
#include "devserver/service_context.h"

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

void requireAvailable(const ServiceContext &context) {
    if (!context.pins.available())
        throw ApiError::notFound(u"Not found."_s);
}

struct PinUpdate {
    bool pinned = false;
    qint64 expectedRevision = 0;
};

// Exactly {pinned, expectedRevision}: anything else is refused.
PinUpdate readPinUpdate(const QByteArray &body) {
    const QJsonObject object = input::jsonObject(body);
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != u"pinned"_s && it.key() != u"expectedRevision"_s)
            throw ApiError::badRequest(u"Unknown field "_s + it.key() + u"."_s);
    }
    // A missing field must stay distinct from false, since false is a valid request of its own;
    // hence the optional and the explicit refusal.
    const auto pinned = input::optionalBool(object, u"pinned"_s);
    if (!pinned)
        throw ApiError::badRequest(u"Field pinned is required."_s);
    const qint64 expected = input::requireInteger(object, u"expectedRevision"_s);
    // Zero is a valid expected revision; only values below it are refused.
    if (expected < 0)
        throw ApiError::badRequest(u"Field expectedRevision must not be negative."_s);
    return {*pinned, expected};
}

} // namespace

void addPinRoutes(Router &router, ServiceContext &context) {
    router.addRead("GET", u"/api/me/island-pins"_s, Access::User, [&context](const ReadContext &read) {
        requireAvailable(context);
        return jsonText(IslandPins(read.db, context.clock).snapshot(read.user().userNo));
    });
    router.add("PUT", u"/api/me/island-pins/{conversationId}"_s, Access::User, [&context](const RouteContext &route) {
        requireAvailable(context);
        const PinUpdate update = readPinUpdate(route.request.body);
        const Caller &caller = route.user();
        const auto change = context.pins.set(caller.userNo, route.params.at(0), update.pinned, update.expectedRevision);
        if (change.changed) {
            // The device that made the change has the answer already.
            context.hub.pushToUserExcept(caller.userNo, caller.sessionId, u"island.pins.changed"_s,
                                         QJsonObject{{u"revision"_s, change.snapshot.value(u"revision"_s)}});
        }
        return QJsonValue(change.snapshot);
    });
}

} // namespace plix::devserver
