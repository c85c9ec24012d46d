/*
 * Relays the desktop presence store to its screen: construction requests a refresh, and the
 * store's changed signal makes QML read the status key again.
 */
#include "app/features/settings/desktop_login_view.h"

#include "core/inbox/desktop_presence.h"

namespace plix::app {

DesktopLoginView::DesktopLoginView(DesktopPresenceStore &presence, QObject *screen)
    : ScreenViewModel(screen), presence_(presence) {
    connect(&presence_, &DesktopPresenceStore::changed, this, &DesktopLoginView::changed);
    presence_.refresh();
}

QString DesktopLoginView::statusKey() const {
    return desktopPresenceStatusKey(presence_.presence());
}

} // namespace plix::app
