#pragma once

#include "core/env/market.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace plix {

// Readers of the launch settings keys the client acts on. Each key holds an
// object; anything of another type counts as absent, and a flag counts only
// when it is exactly true.

// The object under `key`, or nothing.
std::optional<QJsonObject> settingObject(const QJsonObject &settings, const QString &key);
// `key`.enabled is true (friendRelationV2, miniApps, nbti, islandGuardConfig, ...).
bool settingEnabled(const QJsonObject &settings, const QString &key);

// contentShareSettingsSchema
struct ContentShareSettings {
    bool enabled = false;
    bool externalEnabled = false;
};
ContentShareSettings readContentShareSettings(const QJsonObject &settings);

// The split layout is on unless splitLayoutConfig says enabled false.
bool splitLayoutEnabled(const QJsonObject &settings);
// The list's row times show unless conversationListConfig.lastMessageTimeEnabled is false.
bool lastMessageTimeEnabled(const QJsonObject &settings);
// quickBar.customize.enabled
bool quickBarCustomizeEnabled(const QJsonObject &settings);

// The `dock` object as the dock gates read it.
struct DockSettings {
    bool enabled = false;            // recruitment.enabled when `recruitment` is there, else enabled
    bool recruitmentEnabled = false; // recruitment.enabled
    std::optional<QString> maintenanceTitle; // only with a non-space character
    std::optional<QString> maintenanceBody;
};
DockSettings readDockSettings(const QJsonObject &settings);

// Group recruitment exists only in the cn market's development environment.
bool supportsGroupRecruitment(Market market, const QString &environment);

// Whether the settings enable group recruitment, given `supported` above.
bool groupRecruitmentFromSettings(const QJsonObject &settings, bool supported);

// Docks show only in a market that has them, while the dock tab is visible
// (privacy settings) and when the settings enable them.
bool isDockEnabledNow(const DockSettings &dock, bool dockTabVisible, Market market);
bool isRecruitmentEnabledNow(const DockSettings &dock, bool dockTabVisible, Market market);

struct DockMaintenanceCopy {
    std::optional<QString> title;
    std::optional<QString> body;
};
// Nothing when neither text is set.
std::optional<DockMaintenanceCopy> dockMaintenanceCopy(const DockSettings &dock);

} // namespace plix
