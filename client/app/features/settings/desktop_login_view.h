#pragma once

#include "app/nav/screen_view_model.h"

namespace plix {
class DesktopPresenceStore;
}

namespace plix::app {

// The "/settings/desktop-login" screen's status row: whether a desktop or web
// client of the account is signed in. Opening the screen refreshes it; the
// "Mute phone" switch is the notification settings' own.
class DesktopLoginView : public ScreenViewModel {
    Q_OBJECT
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY changed)

public:
    explicit DesktopLoginView(DesktopPresenceStore &presence, QObject *screen = nullptr);

    // A locale key: desktopLogin.barDesktop, .barWeb or .statusOffline.
    QString statusKey() const;

signals:
    void changed();

private:
    DesktopPresenceStore &presence_;
};

} // namespace plix::app
