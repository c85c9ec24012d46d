#pragma once

namespace plix::app {
class AppRoot;
}

namespace plix::shell {

class MainWindow;

// From now on the client's activity follows the main window: shown and not
// minimized is active. Only changes are passed on; the client starts active,
// as the window it is built for is shown.
void feedWindowActivity(MainWindow &window, app::AppRoot &root);

} // namespace plix::shell
