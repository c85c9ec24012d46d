#include "devserver/space_routes.h"

#include "devserver/router.h"
#include "devserver/service_context.h"
#include "devserver/spaces.h"

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

bool queryFlag(const RouteContext &route, const QString &key) {
    return route.request.queryValue(key) == u"true"_s;
}

} // namespace

void addSpaceRoutes(Router &router, ServiceContext &context) {
    // avatarScope is accepted and has one meaning here: every avatar is global.
    router.add("GET", u"/api/spaces"_s, Access::User, [&context](const RouteContext &route) {
        return QJsonValue(context.spaces.cardsFor(
            route.user().userNo,
            {queryFlag(route, u"includeArchived"_s), queryFlag(route, u"includeHiddenDirectAi"_s)}));
    });
}

} // namespace plix::devserver
