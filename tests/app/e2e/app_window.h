#pragma once

// The client as the shell runs it: the composition root, the packed client
// files served under the private scheme, the shell bridge and the main
// window, on a profile folder that survives a restart.

#include "app/root/app_root.h"
#include "shell/assets/asset_network.h"
#include "shell/bridge/shell_bridge.h"
#include "shell/bridge/shell_events.h"
#include "shell/commands/command_dispatcher.h"
#include "shell/main_window.h"
#include "shell/system_url_launcher.h"
#include "shell/url_opener.h"

#include <QtCore/QUrl>
#include <QtQuick/QQuickItem>

#include <memory>

namespace plix::app::test {

class AppWindow {
public:
    // The screens' tests sign in by e-mail, which the overseas market offers.
    // `browserSignIn`: the shell's browser sign-in the screen may offer.
    // `clock`: the root's clock (nullptr: the system clock).
    AppWindow(const QString &profileDir, const QUrl &apiOrigin, Market market = Market::Overseas,
              BrowserSignInHost *browserSignIn = nullptr, Clock *clock = nullptr);
    ~AppWindow();

    AppRoot &root() { return *root_; }
    shell::MainWindow &window() { return *window_; }
    QStringList openedUrls;

    // The live item named `objectName`, or nullptr.
    QQuickItem *find(const QString &objectName) const;
    // Waits for the item to exist and be visible.
    QQuickItem *waitFor(const QString &objectName, int timeoutMs = 10'000) const;
    // A left click on the item's centre, as the user would.
    void click(QQuickItem *item);
    void type(const QString &text);
    void pressEnter();
    // Signs in from the first screen as a user would: "Continue with Email",
    // the address, the code; true once the inbox list shows.
    bool signInByEmail(const QString &email, const QString &code);
    // True once the split layout took the window's size (it waits for a
    // size to hold) and a frame drawn after that laid out every item.
    // Assumes the split layout is enabled.
    bool settleLayout();
    // Resizes the window and settles its layout.
    bool resize(int width, int height);
    // Saves the window's current frame.
    bool grab(const QString &file);

private:
    // Before the root, which opens links through it.
    std::unique_ptr<shell::UrlOpener> opener_;
    std::unique_ptr<shell::SystemUrlLauncher> launcher_;
    std::unique_ptr<AppRoot> root_;
    std::unique_ptr<shell::AssetNetworkFactory> assets_;
    shell::CommandDispatcher dispatcher_;
    shell::ShellEvents events_;
    std::unique_ptr<shell::MainWindow> window_;
    std::unique_ptr<shell::ShellBridge> bridge_;
};

} // namespace plix::app::test
