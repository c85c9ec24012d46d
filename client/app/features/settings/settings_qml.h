/*
 * Hands objects the application already holds to the QML engine through foreign types. The two
 * singletons return them from create(), and the two view types are uncreatable, so QML can name
 * them but gets instances from the Settings calls.
 */
#pragma once

// What QML sees of the account's settings: singleton Settings of Plix.App,
// which makes each screen's view-model, and singleton Appearance.

#include "app/features/settings/settings_feature.h"
#include "app/root/qml_types.h"

namespace plix::app::qml {

struct SettingsForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::SettingsFeature)
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON
public:
    static plix::app::SettingsFeature *create(QQmlEngine *, QJSEngine *) { return existing(feature<SettingsFeature>()); }
};

struct AppearanceForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::AppearanceSetting)
    QML_NAMED_ELEMENT(Appearance)
    QML_SINGLETON
public:
    // The appearance is a member of SettingsFeature, so this pointer is good for only as long as
    // the feature itself lives.
    static plix::app::AppearanceSetting *create(QQmlEngine *, QJSEngine *) {
        return existing(feature<SettingsFeature>().appearance());
    }
};

struct NotificationSettingsViewForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::NotificationSettingsView)
    QML_NAMED_ELEMENT(NotificationSettingsView)
    QML_UNCREATABLE("made for each screen by Settings.openNotifications")
};

struct DesktopLoginViewForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::DesktopLoginView)
    QML_NAMED_ELEMENT(DesktopLoginView)
    QML_UNCREATABLE("made for each screen by Settings.openDesktopLogin")
};

} // namespace plix::app::qml
