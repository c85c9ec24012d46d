#pragma once

#include "app/features/settings/desktop_login_view.h"
#include "app/features/settings/notification_settings_view.h"
#include "app/root/feature.h"
#include "app/theme/appearance_setting.h"
#include "core/inbox/desktop_presence.h"
#include "core/inbox/notification_preferences.h"
#include "core/realtime/subscription.h"

#include <QtCore/QObject>

namespace plix::app {

class AuthStore;
struct AppServices;

// The settings screens that are the account's own: notification switches and
// the desktop presence with "Mute phone". The presence follows the realtime
// event and the window coming back while signed in. Also the profile's
// appearance, restored on mounting.
class SettingsFeature final : public QObject, public Feature {
    Q_OBJECT
public:
    SettingsFeature(AppServices &services, AuthStore &auth);

    void mount() override;

    AppearanceSetting &appearance() { return appearance_; }

    NotificationPreferencesStore &notificationPreferences() { return preferences_; }
    // The notification settings screen's view-model, owned by `screen`.
    Q_INVOKABLE plix::app::NotificationSettingsView *openNotifications(QObject *screen);
    DesktopPresenceStore &desktopPresence() { return presence_; }
    // The desktop presence screen's status row, owned by `screen`.
    Q_INVOKABLE plix::app::DesktopLoginView *openDesktopLogin(QObject *screen);

private:
    AppServices &services_;
    AppearanceSetting appearance_;
    NotificationPreferencesStore preferences_;
    DesktopPresenceStore presence_;
    Subscription presenceEvents_;
};

} // namespace plix::app
