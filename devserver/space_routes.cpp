#include "devserver/space_routes.h"

#include "devserver/router.h"
#include "devserver/spaces.h"

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

bool queryFlag(const ReadContext &read, const QString &key) {
    return read.route.request.queryValue(key) == u"true"_s;
}

} // namespace

void addSpaceRoutes(Router &router) {
    // avatarScope is accepted and has one meaning here: every avatar is global.
    router.addRead("GET", u"/api/spaces"_s, Access::User, [](const ReadContext &read) {
        return Spaces(read.db).cardsFor(
            read.user().userNo, {queryFlag(read, u"includeArchived"_s), queryFlag(read, u"includeHiddenDirectAi"_s)});
    });
}

} // namespace plix::devserver
