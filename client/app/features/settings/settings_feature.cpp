/*
 * Owns the appearance, notification preference and desktop presence state behind the settings
 * screens and wires it to the rest of the app. The stores belong to the feature, so the views
 * opened for each screen share them. Presence is refreshed by a realtime event or by the app
 * becoming active, in both cases only while signed in, and account cleanup clears both account
 * stores.
 */
#include "app/features/settings/settings_feature.h"

#include "app/features/session/auth_store.h"
#include "app/root/app_services.h"
#include "app/root/window_activity.h"
#include "core/realtime/realtime_events.h"
#include "core/realtime/realtime_manager.h"
#include "core/session/session_http_stack.h"

#include <QtCore/QPointer>

namespace plix::app {

SettingsFeature::SettingsFeature(AppServices &services, AuthStore &auth)
    : services_(services),
      appearance_(services.theme, services.storage),
      // Whether the system's notification permission is off is not known here.
      preferences_(services.session.http(), services.clock, [] { return false; }),
      presence_(services.session.http()) {
    // No values of the previous account may show.
    auth.registerAccountCleanup([prefs = QPointer(&preferences_), presence = QPointer(&presence_)](const QString &) {
        // The callback is held by the auth store, so the QPointers let it do nothing for a store
        // that is already destroyed.
        if (prefs)
            prefs->clear();
        if (presence)
            presence->clear();
    });
    QObject::connect(&preferences_, &NotificationPreferencesStore::changed, &presence_, [this] {
        const auto &prefs = preferences_.preferences();
        // nullopt tells the presence store that the setting is unknown, which differs from a
        // loaded value of false.
        presence_.setMuteEnabled(prefs ? std::optional(prefs->desktopMutePhoneEnabled) : std::nullopt);
    });
    // Holds the store's address rather than a status, so each event checks the state of that
    // moment.
    const auto signedIn = [authStore = &auth] { return authStore->status() == AuthStore::Status::Authed; };
    presenceEvents_ = services.realtime.onEvent(WS_EVENT_DESKTOP_PRESENCE_UPDATED.toString(),
                                                [this, signedIn](const QJsonValue &, const WsEnvelope &) {
                                                    if (signedIn())
                                                        presence_.refresh();
                                                });
    // presence_ is the context object, so the connection ends with this member and the captured
    // `this` isn't used afterwards.
    QObject::connect(&services.activity, &AppActivity::activeChanged, &presence_, [this, signedIn](bool active) {
        if (active && signedIn())
            presence_.refresh();
    });
}

void SettingsFeature::mount() {
    appearance_.restore();
}

DesktopLoginView *SettingsFeature::openDesktopLogin(QObject *screen) {
    return ownedByScreen(new DesktopLoginView(presence_), screen);
}

NotificationSettingsView *SettingsFeature::openNotifications(QObject *screen) {
    return ownedByScreen(new NotificationSettingsView(preferences_, services_.locale, services_.alerts,
                                                      services_.toasts, /*withDocks=*/false), // in neither market yet
                         screen);
}

} // namespace plix::app
