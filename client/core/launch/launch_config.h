#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace plix {

// The launch configuration the service steers the client with. Every field
// may be absent or null; fields we do not know stay in `json`, which is what
// the cache stores.

// launchPopupButtonSchema
struct LaunchPopupButton {
    std::optional<QString> title;
    std::optional<QString> action;
    std::optional<QString> type;
    std::optional<bool> retainWhenClick;
};

// launchPopupFrequencySchema
struct LaunchPopupFrequency {
    std::optional<QString> type;
    std::optional<double> hours;
};

// launchPopupSchema: carried only, the desktop client shows no launch popup.
struct LaunchPopup {
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<QString> content;
    std::optional<bool> forceAppear;
    std::optional<LaunchPopupButton> confirmBtn;
    std::optional<LaunchPopupButton> cancelBtn;
    std::optional<LaunchPopupFrequency> frequency;
};

// launchRouterConfigSchema
struct LaunchRouterConfig {
    std::optional<QString> startUpPage;
    std::optional<QString> onboardingLandingPage;
};

// launchConversationConfigSchema
struct LaunchConversationConfig {
    std::optional<QStringList> supportScenes;
};

struct LaunchConfig {
    std::optional<LaunchPopup> popup;
    std::optional<LaunchRouterConfig> routerConfig;
    std::optional<LaunchConversationConfig> conversationConfig;
    std::optional<QJsonObject> settings;
    QJsonObject json; // the whole configuration as sent
};

// launchConfigSchema; throws ValidationError.
LaunchConfig readLaunchConfig(const QJsonValue &value);
// launchSettingsSchema: the free-form settings record; throws ValidationError.
QJsonObject readLaunchSettings(const QJsonValue &value);

// The configuration with its settings replaced, other fields kept.
LaunchConfig withSettings(LaunchConfig config, QJsonObject settings);
// The settings of a configuration, empty when there are none.
QJsonObject settingsOf(const std::optional<LaunchConfig> &config);

} // namespace plix
