/*
 * Turns the service's JSON into typed launch structures, with nested objects handed to the reader
 * for that part. The same JSON is also kept whole, so fields without a typed member survive a trip
 * through the cache. withSettings() later swaps the settings in both places, and settingsOf()
 * takes them back out.
 */
#include "core/launch/launch_config.h"

#include "core/schema/schema.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Every field of the configuration may be absent or null alike.
template<typename Read>
std::optional<schema::ReadResult<Read>> maybe(schema::Object &o, schema::Key key, Read &&read) {
    // Folds null and a missing key into nullopt; a value that is there still goes through read,
    // which can reject it.
    return o.nullish(key, std::forward<Read>(read)).toOptional();
}

LaunchPopupButton readButton(const QJsonValue &value) {
    schema::Object o(value);
    return {.title = maybe(o, "title", schema::string),
            .action = maybe(o, "action", schema::string),
            .type = maybe(o, "type", schema::string),
            .retainWhenClick = maybe(o, "retainWhenClick", schema::boolean)};
}

LaunchPopupFrequency readFrequency(const QJsonValue &value) {
    schema::Object o(value);
    return {.type = maybe(o, "type", schema::string), .hours = maybe(o, "hours", schema::number)};
}

LaunchPopup readPopup(const QJsonValue &value) {
    schema::Object o(value);
    return {.id = maybe(o, "id", schema::id),
            .title = maybe(o, "title", schema::string),
            .content = maybe(o, "content", schema::string),
            .forceAppear = maybe(o, "forceAppear", schema::boolean),
            .confirmBtn = maybe(o, "confirmBtn", readButton),
            .cancelBtn = maybe(o, "cancelBtn", readButton),
            .frequency = maybe(o, "frequency", readFrequency)};
}

LaunchRouterConfig readRouterConfig(const QJsonValue &value) {
    schema::Object o(value);
    return {.startUpPage = maybe(o, "startUpPage", schema::string),
            .onboardingLandingPage = maybe(o, "onboardingLandingPage", schema::string)};
}

LaunchConversationConfig readConversationConfig(const QJsonValue &value) {
    schema::Object o(value);
    std::optional<QList<QString>> scenes = maybe(o, "supportScenes", schema::arrayOf(schema::string));
    LaunchConversationConfig config;
    // A missing list stays nullopt, while an empty list from the service becomes an empty
    // supportScenes.
    if (scenes)
        config.supportScenes = QStringList(*scenes);
    return config;
}

} // namespace

LaunchConfig readLaunchConfig(const QJsonValue &value) {
    schema::Object o(value);
    return {.popup = maybe(o, "popup", readPopup),
            .routerConfig = maybe(o, "routerConfig", readRouterConfig),
            .conversationConfig = maybe(o, "conversationConfig", readConversationConfig),
            .settings = maybe(o, "settings", readLaunchSettings),
            .json = o.json()};
}

QJsonObject readLaunchSettings(const QJsonValue &value) {
    // Single keys are not checked here; the readers of the settings treat a wrong type as absent.
    return schema::anyObject(value);
}

LaunchConfig withSettings(LaunchConfig config, QJsonObject settings) {
    // The typed settings and their copy in json must agree, since the cache is written from json.
    // The insert comes first because the next line moves settings away.
    config.json.insert(u"settings"_s, settings);
    config.settings = std::move(settings);
    return config;
}

QJsonObject settingsOf(const std::optional<LaunchConfig> &config) {
    return config && config->settings ? *config->settings : QJsonObject();
}

} // namespace plix
