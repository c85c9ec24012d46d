#pragma once

#include "core/notify/desktop_alerts.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

class QWindow;

namespace plix::shell {

class FreedesktopNotifications;
class LauncherBadge;
class MessageSound;
class TrayIcon;

// The desktop as the notifier sees it: notifications over D-Bus, the
// launcher badge, the window's urgency, the sound and, once the desktop
// has one, the tray. The parts must outlive it; the tray may come later.
class ShellDesktopAlerts final : public QObject, public DesktopAlerts {
    Q_OBJECT
public:
    struct Parts {
        FreedesktopNotifications *notifications = nullptr; // required
        LauncherBadge *badge = nullptr;                      // required
        MessageSound *sound = nullptr;                       // required
        QPointer<QWindow> window; // the main window
        std::function<void()> showPermissionHint;
    };
    explicit ShellDesktopAlerts(Parts parts, QObject *parent = nullptr);

    void setTray(TrayIcon *tray);

    QCoro::Task<bool> notificationPermission() override;
    void showNotification(const DesktopNotification &notification) override;
    void withdrawConversation(const QString &conversationId) override;
    void withdrawAll() override;
    void playMessageSound() override;
    void showPermissionHint() override;
    void requestAttention() override;
    void setBadgeCount(qint64 total) override;
    bool hasTray() const override { return tray_ != nullptr; }
    void setTrayAlert(bool alert) override;
    void setTrayPreview(const QJsonObject &payload) override;

private:
    Parts parts_;
    QPointer<TrayIcon> tray_;
    qint64 badge_ = 0;
};

} // namespace plix::shell
