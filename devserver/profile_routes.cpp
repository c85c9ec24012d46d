/*
 * Lets the signed-in user read and change their profile and display locale, and read their own
 * desktop presence. Profile data goes through context.users, while presence comes from the live
 * connections in context.hub. The profile change validates every field before it writes, then
 * answers with the record read back from the store.
 */
#include "devserver/profile_routes.h"

#include "core/text/invisible_controls.h"
#include "devserver/api_error.h"
#include "devserver/json_input.h"
#include "devserver/realtime_hub.h"
#include "devserver/router.h"
#include "devserver/service_context.h"
#include "devserver/users.h"

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// Counted in code points, whereas the avatar limit below counts UTF-16 units.
constexpr qsizetype kMaxNicknameCodePoints = 32;
constexpr qsizetype kMaxAvatarLength = 512;

// Loads the record afresh for the caller's user number. A caller whose record is gone gets an
// unauthorized error instead of an empty profile.
UserRecord currentUser(ServiceContext &context, const RouteContext &route) {
    auto user = context.users.get(route.user().userNo);
    if (!user)
        throw ApiError::unauthorized();
    return *user;
}

} // namespace

void addProfileRoutes(Router &router, ServiceContext &context) {
    router.add("GET", u"/api/me/profile"_s, Access::User, [&context](const RouteContext &route) {
        return QJsonValue(Users::profileJson(currentUser(context, route)));
    });
    router.add("PUT", u"/api/me/profile"_s, Access::User, [&context](const RouteContext &route) {
        const auto body = input::jsonObject(route.request.body);
        // Trimmed before the checks, so surrounding spaces neither count towards the limit nor get
        // stored.
        const QString nickname = input::requireString(body, u"nickname"_s).trimmed();
        // size() of the QString would count a character outside the Basic Multilingual Plane
        // twice: 32 such emoji are 64 UTF-16 units but 32 code points, and pass.
        if (nickname.toUcs4().size() > kMaxNicknameCodePoints)
            throw ApiError::badRequest(u"The nickname can have at most 32 characters."_s);
        // Controls, direction marks, zero-width characters and line breaks could
        // fake or reorder the text a name is shown in.
        if (containsInvisibleControl(nickname))
            throw ApiError::badRequest(u"The nickname has characters that cannot be shown."_s);
        // A null avatar leaves the current one as it is.
        const auto avatar = input::optionalString(body, u"avatar"_s);
        if (avatar && avatar->size() > kMaxAvatarLength)
            throw ApiError::badRequest(u"Field avatar is too long."_s);
        context.users.updateProfile(route.user().userNo, nickname, avatar);
        // Loaded again after the write, so the answer shows what is stored and not what was sent.
        return QJsonValue(Users::profileJson(currentUser(context, route)));
    });
    router.add("PUT", u"/api/me/display-locale"_s, Access::User, [&context](const RouteContext &route) {
        const auto body = input::jsonObject(route.request.body);
        const QString mode = input::requireString(body, u"mode"_s);
        static const QStringList modes{u"system"_s, u"en"_s, u"ko"_s, u"zh"_s};
        // The match is exact and case-sensitive: "EN" or "en-US" is refused.
        if (!modes.contains(mode))
            throw ApiError::badRequest(u"Field mode must be one of system, en, ko, zh."_s);
        context.users.setDisplayLocale(route.user().userNo, mode);
        return QJsonValue(QJsonObject{{u"mode"_s, mode}});
    });
    router.add("GET", u"/api/me/desktop-presence"_s, Access::User, [&context](const RouteContext &route) {
        return QJsonValue(context.hub.presence(route.user().userNo));
    });
}

} // namespace plix::devserver
