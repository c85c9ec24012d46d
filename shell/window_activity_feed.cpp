/*
 * Passes the window's active changes to the client's root; the connection ends when either object
 * is destroyed.
 */
#include "shell/window_activity_feed.h"

#include "app/root/app_root.h"
#include "shell/main_window.h"

namespace plix::shell {

void feedWindowActivity(MainWindow &window, app::AppRoot &root) {
    QObject::connect(&window, &MainWindow::activeChanged, &root, [&root](bool active) { root.setWindowActive(active); });
}

} // namespace plix::shell
