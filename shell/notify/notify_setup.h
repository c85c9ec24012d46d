#pragma once

#include "shell/desktop_caps.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>
#include <optional>

namespace plix::app {
class AppRoot;
class NotifyFeature;
}

namespace plix::shell {

class FreedesktopNotifications;
class LauncherBadge;
class MainWindow;
class MessageSound;
class ShellDesktopAlerts;
class TrayIcon;
struct ShellServices;

// Hands the client's notifier its desktop once both the composition root
// and the desktop's capabilities are known, in either order: notifications,
// badge, urgency and sound, and the tray where the desktop has one. A click
// on a notification or a tray row shows the window and opens the
// conversation.
class NotifySetup final : public QObject {
    Q_OBJECT
public:
    NotifySetup(MainWindow &window, ShellServices &services, const QString &desktopFileName,
                QObject *parent = nullptr);
    ~NotifySetup() override;

    void attach(app::AppRoot &root);
    void apply(const DesktopCaps &caps);

    TrayIcon *tray() const { return tray_.get(); }

private:
    void connectWhenReady();

    MainWindow &window_;
    ShellServices &services_;
    std::unique_ptr<FreedesktopNotifications> notifications_;
    std::unique_ptr<LauncherBadge> badge_;
    std::unique_ptr<MessageSound> sound_;
    std::unique_ptr<ShellDesktopAlerts> alerts_;
    std::unique_ptr<TrayIcon> tray_;
    QPointer<app::AppRoot> root_;
    QPointer<app::NotifyFeature> feature_;
    std::optional<DesktopCaps> caps_;
};

} // namespace plix::shell
