/*
 * Serves the private mode settings, a per-island protection flag and a social content listing for
 * the signed-in user. The two addRead routes build a PrivacyStore on the database of their
 * ReadContext, while the change route uses one shared store bound to context.db. A change runs
 * through readChange, then the versioned update, then a push to the user's own connections, and
 * announceIslands follows only if oysterDisabled moved. The pushed events carry a version or an
 * island number rather than the settings, so a client that wants the new state reads it through
 * the GET routes.
 */
#include "devserver/privacy_routes.h"

#include "devserver/api_error.h"
#include "devserver/json_input.h"
#include "devserver/json_text.h"
#include "devserver/privacy.h"
#include "devserver/realtime_hub.h"
#include "devserver/router.h"
#include "devserver/service_context.h"

#include <QtCore/QSet>

#include <memory>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// The accepted protection names. readChange refuses other keys, so a new protection must be added
// here as well as to the reads below.
const QStringList kProtectionFields{u"socialHidden"_s, u"oysterDisabled"_s, u"numberSearchDisabled"_s,
                                    u"hideMessageDetails"_s};

// Turns the request body into a change, or throws a bad request before anything reaches the store.
PrivateModeChange readChange(const QJsonObject &body) {
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (it.key() != u"expectedVersion"_s && !kProtectionFields.contains(it.key()))
            throw ApiError::badRequest(u"Unknown field "_s + it.key() + u"."_s);
    }
    PrivateModeChange change;
    change.expectedVersion = input::requireInteger(body, u"expectedVersion"_s);
    // 0 is a valid version; only negative values and those above kMaxSafeInteger are refused.
    if (change.expectedVersion < 0 || change.expectedVersion > input::kMaxSafeInteger)
        throw ApiError::badRequest(u"Field expectedVersion must be an integer from 0."_s);
    change.socialHidden = input::optionalBool(body, u"socialHidden"_s);
    change.oysterDisabled = input::optionalBool(body, u"oysterDisabled"_s);
    change.numberSearchDisabled = input::optionalBool(body, u"numberSearchDisabled"_s);
    change.hideMessageDetails = input::optionalBool(body, u"hideMessageDetails"_s);
    // This asks whether a field was given, not whether it is true: {"expectedVersion": 3,
    // "socialHidden": false} is a change, {"expectedVersion": 3} alone is not.
    if (!change.socialHidden && !change.oysterDisabled && !change.numberSearchDisabled && !change.hideMessageDetails)
        throw ApiError::badRequest(u"Change at least one protection."_s);
    return change;
}

// Every member of the user's islands learns that the island's flag may have
// moved.
void announceIslands(ServiceContext &context, PrivacyStore &store, const QString &userNo) {
    // One push goes out per island, so a user who shares two islands with userNo gets two events,
    // each with its own spaceNo.
    for (const QString &spaceNo : store.spacesOf(userNo))
        context.hub.pushToUsers(store.membersOf(spaceNo), u"island.privacy.changed"_s,
                                QJsonObject{{u"spaceNo"_s, spaceNo}});
}

} // namespace

void addPrivacyRoutes(Router &router, ServiceContext &context) {
    const auto store = std::make_shared<PrivacyStore>(context.db);

    router.addRead("GET", u"/api/me/private-mode"_s, Access::User, [](const ReadContext &read) {
        const QString userNo = read.user().userNo;
        return jsonText(PrivacyStore::settingsJson(userNo, PrivacyStore(read.db).get(userNo)));
    });
    router.add("PUT", u"/api/me/private-mode"_s, Access::User, [&context, store](const RouteContext &route) {
        const QString userNo = route.user().userNo;
        const PrivateModeChange change = readChange(input::jsonObject(route.request.body));
        // Read before the update: the old oysterDisabled is compared below, and the old version is
        // what a conflict reports.
        const PrivateModeRecord before = store->get(userNo);
        const auto updated = store->update(userNo, change);
        // An empty result means that expectedVersion no longer matched. The 409 carries the
        // current version so that the client can reload and retry.
        if (!updated) {
            throw ApiError(409, 409, u"Your private mode settings changed elsewhere. Check them and try again."_s,
                           QJsonObject{{u"currentVersion"_s, before.version}});
        }
        context.hub.pushToUser(userNo, u"privacy.changed"_s, QJsonObject{{u"version"_s, updated->version}});
        // A change of socialHidden alone, for example, reaches only the user's own connections.
        if (updated->oysterDisabled != before.oysterDisabled)
            announceIslands(context, *store, userNo);
        return QJsonValue(PrivacyStore::settingsJson(userNo, *updated));
    });
    router.addRead("GET", u"/api/me/private-mode/islands/{}"_s, Access::User, [](const ReadContext &read) {
        const QString spaceNo = read.route.params.value(0);
        PrivacyStore reader(read.db);
        // Only members may learn anything about an island, even that it exists.
        if (!reader.isMember(read.user().userNo, spaceNo))
            throw ApiError::notFound(u"This island doesn't exist."_s);
        return jsonText(QJsonObject{{u"spaceNo"_s, spaceNo},
                                    {u"protectedByPrivateMode"_s, reader.islandProtected(spaceNo)}});
    });
    router.add("GET", u"/api/me/social-content"_s, Access::User, [](const RouteContext &route) {
        // The kind is checked although both kinds get the same empty page, so a wrong value still
        // fails.
        const QString kind = route.request.queryValue(u"kind"_s);
        if (kind != u"POST"_s && kind != u"COMMENT"_s)
            throw ApiError::badRequest(u"Field kind must be POST or COMMENT."_s);
        // No docks in this market: the user has no public content.
        return QJsonValue(QJsonObject{{u"items"_s, QJsonArray()}, {u"nextCursor"_s, QJsonValue::Null}});
    });
}

} // namespace plix::devserver
