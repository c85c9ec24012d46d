/*
 * Serves the launch configuration, whole or only its settings. Both routes go through configFor(),
 * which loads the configuration anew for each request and lays the signed-in user's language over
 * it, so the two answers follow the same rules. The result is turned into text by jsonText().
 */
#include "devserver/launch_routes.h"

#include "devserver/api_error.h"
#include "devserver/clock_offset.h"
#include "devserver/options.h"
#include "devserver/json_text.h"
#include "devserver/router.h"
#include "devserver/service_context.h"
#include "devserver/users.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// 1 MiB. A larger file is answered with a 500 before any of it is read.
constexpr qint64 kMaxLaunchFileBytes = 1024 * 1024;

// Read at every request so that the demo can edit the file while running.
QJsonObject loadConfig(const QString &path) {
    if (path.isEmpty())
        return defaultLaunchConfig();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLaunchFileBytes)
        throw ApiError(500, 500, u"The launch configuration could not be read."_s);
    const auto document = QJsonDocument::fromJson(file.readAll());
    // A failed parse yields a null document, so malformed JSON ends here just like a top-level
    // array.
    if (!document.isObject())
        throw ApiError(500, 500, u"The launch configuration is not a JSON object."_s);
    return document.object();
}

// The signed-in user's chosen display language rides on the served setting.
QJsonObject configFor(ServiceContext &context, const ReadContext &read) {
    QJsonObject config = loadConfig(context.options.launchFile);
    // The routes also admit callers who are not signed in; they get the configuration as loaded,
    // and read.user() is not asked for.
    if (!read.route.caller)
        return config;
    QJsonObject settings = config.value(u"settings"_s).toObject();
    QJsonObject displayLocale = settings.value(u"displayLocale"_s).toObject();
    const auto user = Users(read.db, context.clock).get(read.user().userNo);
    // The language is laid over an existing displayLocale object only; a file that leaves it out
    // is not given one. A user whose choice is "system" keeps the mode from the configuration.
    if (user && settings.value(u"displayLocale"_s).isObject() && user->displayLocale != u"system"_s) {
        // toObject() returned copies, so each changed level has to be put back into its parent,
        // innermost first, or the change would be lost. With a user's "en", {enabled: true, mode:
        // "system"} becomes {enabled: true, mode: "en"}.
        displayLocale.insert(u"mode"_s, user->displayLocale);
        settings.insert(u"displayLocale"_s, displayLocale);
        config.insert(u"settings"_s, settings);
    }
    return config;
}

} // namespace

QJsonObject defaultLaunchConfig() {
    return QJsonObject{
        {u"popup"_s, QJsonValue::Null},
        {u"routerConfig"_s, QJsonObject{{u"startUpPage"_s, QJsonValue::Null},
                                        {u"onboardingLandingPage"_s, QJsonValue::Null}}},
        {u"conversationConfig"_s, QJsonObject{{u"supportScenes"_s, QJsonArray{u"GROUP"_s, u"DIRECT_AI"_s}}}},
        {u"settings"_s,
         QJsonObject{
             {u"displayLocale"_s, QJsonObject{{u"enabled"_s, true}, {u"mode"_s, u"system"_s}}},
             {u"friendRelationV2"_s, QJsonObject{{u"enabled"_s, false}}},
             {u"debugEntry"_s, QJsonObject{{u"enabled"_s, false}}},
             {u"contentShare"_s, QJsonObject{{u"enabled"_s, true}, {u"externalEnabled"_s, false}}},
             {u"splitLayoutConfig"_s, QJsonObject{{u"enabled"_s, true}}},
             {u"quickBar"_s, QJsonObject{{u"customize"_s, QJsonObject{{u"enabled"_s, true}}}}},
             {u"miniApps"_s, QJsonObject{{u"enabled"_s, false}}},
             {u"imPrefetchConfig"_s, QJsonObject{{u"enabledV2"_s, true},
                                                 {u"maxConversations"_s, 50},
                                                 {u"pageSize"_s, 15},
                                                 {u"topUpBelow"_s, 30}}},
             {u"conversationListConfig"_s, QJsonObject{{u"lastMessageTimeEnabled"_s, true}}},
         }},
    };
}

// The handlers keep a reference to the context, which must therefore outlive their use by the
// router.
void addLaunchRoutes(Router &router, ServiceContext &context) {
    router.addRead("GET", u"/api/launch"_s, Access::OptionalUser, [&context](const ReadContext &read) {
        return jsonText(configFor(context, read));
    });
    router.addRead("GET", u"/api/launch/settings"_s, Access::OptionalUser, [&context](const ReadContext &read) {
        return jsonText(configFor(context, read).value(u"settings"_s));
    });
}

} // namespace plix::devserver
