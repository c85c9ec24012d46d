#pragma once

#include "app/features/settings/notification_settings_view.h"
#include "app/root/feature.h"
#include "core/inbox/notification_preferences.h"

#include <QtCore/QObject>

namespace plix::app {

class AuthStore;
struct AppServices;

// The settings screens that are the account's own: notification switches.
class SettingsFeature final : public QObject, public Feature {
    Q_OBJECT
public:
    SettingsFeature(AppServices &services, AuthStore &auth);

    NotificationPreferencesStore &notificationPreferences() { return preferences_; }
    // The notification settings screen's view-model, owned by `screen`.
    Q_INVOKABLE plix::app::NotificationSettingsView *openNotifications(QObject *screen);

private:
    AppServices &services_;
    NotificationPreferencesStore preferences_;
};

} // namespace plix::app
