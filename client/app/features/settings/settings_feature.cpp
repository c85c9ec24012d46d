#include "app/features/settings/settings_feature.h"

#include "app/features/session/auth_store.h"
#include "app/root/app_services.h"
#include "core/session/session_http_stack.h"

#include <QtCore/QPointer>

namespace plix::app {

SettingsFeature::SettingsFeature(AppServices &services, AuthStore &auth)
    : services_(services),
      // Whether the system's notification permission is off is not known here.
      preferences_(services.session.http(), services.clock, [] { return false; }) {
    // No values of the previous account may show.
    auth.registerAccountCleanup([prefs = QPointer(&preferences_)](const QString &) {
        if (prefs)
            prefs->clear();
    });
}

NotificationSettingsView *SettingsFeature::openNotifications(QObject *screen) {
    return ownedByScreen(new NotificationSettingsView(preferences_, services_.locale, services_.alerts,
                                                      services_.toasts, /*withDocks=*/false), // in neither market yet
                         screen);
}

} // namespace plix::app
