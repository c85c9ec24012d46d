/*
 * Turns the free-form launch settings JSON into typed flags and texts, and combines some of them
 * with market, environment and tab visibility. The functions keep no state, and a missing or
 * wrongly typed value falls back to a default instead of raising an error. Most flags are off
 * unless exactly true; the split layout and the message times are on unless exactly false.
 */
#include "core/launch/launch_settings.h"


using namespace Qt::StringLiterals;

namespace plix {
namespace {

const QString kEnabled = u"enabled"_s;

bool isTrue(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    // The type check comes first, so the string "true" and the number 1 both count as false, as
    // does a missing key.
    return value.isBool() && value.toBool();
}

bool objectEnabled(const QJsonValue &value) {
    return value.isObject() && isTrue(value.toObject(), kEnabled);
}

std::optional<QString> visibleText(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    // Trimming only decides whether there is text: " Back soon " is returned with its spaces,
    // while a string of blanks gives nothing.
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<QJsonObject> settingObject(const QJsonObject &settings, const QString &key) {
    const QJsonValue value = settings.value(key);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

bool settingEnabled(const QJsonObject &settings, const QString &key) {
    return objectEnabled(settings.value(key));
}

ContentShareSettings readContentShareSettings(const QJsonObject &settings) {
    const QJsonObject share = settingObject(settings, u"contentShare"_s).value_or(QJsonObject());
    return {.enabled = isTrue(share, kEnabled), .externalEnabled = isTrue(share, u"externalEnabled"_s)};
}

bool splitLayoutEnabled(const QJsonObject &settings) {
    const auto config = settingObject(settings, u"splitLayoutConfig"_s);
    // A missing key yields an undefined value, which differs from false, so an empty object or
    // {"enabled": 0} leaves the layout on.
    return !config || config->value(kEnabled) != QJsonValue(false);
}

bool lastMessageTimeEnabled(const QJsonObject &settings) {
    const auto config = settingObject(settings, u"conversationListConfig"_s);
    return !config || config->value(u"lastMessageTimeEnabled"_s) != QJsonValue(false);
}

bool quickBarCustomizeEnabled(const QJsonObject &settings) {
    const auto quickBar = settingObject(settings, u"quickBar"_s);
    return quickBar && objectEnabled(quickBar->value(u"customize"_s));
}

DockSettings readDockSettings(const QJsonObject &settings) {
    const auto dock = settingObject(settings, u"dock"_s);
    if (!dock)
        return {};
    const QString recruitmentKey = u"recruitment"_s;
    const bool recruitment = objectEnabled(dock->value(recruitmentKey));
    // The presence of the key decides, not its type: {"enabled": true, "recruitment": null} gives
    // false, because the null entry hides the outer flag.
    return {.enabled = dock->contains(recruitmentKey) ? recruitment : isTrue(*dock, kEnabled),
            .recruitmentEnabled = recruitment,
            .maintenanceTitle = visibleText(*dock, u"maintenanceTitle"_s),
            .maintenanceBody = visibleText(*dock, u"maintenanceBody"_s)};
}

bool supportsGroupRecruitment(Market market, const QString &environment) {
    return market == Market::Cn && environment == u"dev"_s;
}

bool groupRecruitmentFromSettings(const QJsonObject &settings, bool supported) {
    const auto dock = settingObject(settings, u"dock"_s);
    if (!dock || !supported)
        return false;
    const QString flagKey = u"groupRecruitmentEnabled"_s;
    // A flag that is present but not true is a veto, even when the groupRecruitment object says
    // enabled.
    if (dock->contains(flagKey) && !isTrue(*dock, flagKey))
        return false;
    const QString objectKey = u"groupRecruitment"_s;
    // Past the veto the object outranks the flag: a true flag with {"enabled": false} in the
    // object still gives false.
    if (dock->contains(objectKey))
        return objectEnabled(dock->value(objectKey));
    return isTrue(*dock, flagKey);
}

bool isDockEnabledNow(const DockSettings &dock, bool dockTabVisible, Market market) {
    return hasDocks(market) && dockTabVisible && dock.enabled;
}

bool isRecruitmentEnabledNow(const DockSettings &dock, bool dockTabVisible, Market market) {
    // Without a recruitment entry the dock can be open through its own flag while this gate stays
    // closed.
    return isDockEnabledNow(dock, dockTabVisible, market) && dock.recruitmentEnabled;
}

std::optional<DockMaintenanceCopy> dockMaintenanceCopy(const DockSettings &dock) {
    if (!dock.maintenanceTitle && !dock.maintenanceBody)
        return std::nullopt;
    return DockMaintenanceCopy{dock.maintenanceTitle, dock.maintenanceBody};
}

} // namespace plix
