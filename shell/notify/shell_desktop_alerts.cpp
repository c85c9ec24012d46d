/*
 * Passes each request of the notifier on to the part that carries it out: notifications, badge,
 * sound, window or tray. The only state of its own is the last badge total, kept for a tray that
 * is set later.
 */
#include "shell/notify/shell_desktop_alerts.h"

#include "shell/notify/freedesktop_notifications.h"
#include "shell/notify/launcher_badge.h"
#include "shell/notify/message_sound.h"
#include "shell/notify/tray_icon.h"

#include <QtGui/QWindow>

namespace plix::shell {

ShellDesktopAlerts::ShellDesktopAlerts(Parts parts, QObject *parent) : QObject(parent), parts_(std::move(parts)) {
    // Checked in debug builds only; the methods use these three without a null check.
    Q_ASSERT(parts_.notifications && parts_.badge && parts_.sound);
}

// A tray that arrives after the total was set would otherwise start without it: after
// setBadgeCount(3), a new tray gets 3 here.
void ShellDesktopAlerts::setTray(TrayIcon *tray) {
    tray_ = tray;
    if (tray_)
        tray_->setBadgeCount(badge_);
}

QCoro::Task<bool> ShellDesktopAlerts::notificationPermission() {
    return parts_.notifications->permission();
}

void ShellDesktopAlerts::showNotification(const DesktopNotification &notification) {
    parts_.notifications->show(notification);
}

void ShellDesktopAlerts::withdrawConversation(const QString &conversationId) {
    parts_.notifications->closeConversation(conversationId);
}

void ShellDesktopAlerts::withdrawAll() {
    parts_.notifications->closeAll();
}

void ShellDesktopAlerts::playMessageSound() {
    parts_.sound->play();
}

void ShellDesktopAlerts::showPermissionHint() {
    if (parts_.showPermissionHint)
        parts_.showPermissionHint();
}

void ShellDesktopAlerts::requestAttention() {
    // The urgency hint lasts until the window is activated.
    if (parts_.window && !parts_.window->isActive())
        parts_.window->alert(0);
}

void ShellDesktopAlerts::setBadgeCount(qint64 total) {
    badge_ = total;
    parts_.badge->setCount(total);
    if (tray_)
        tray_->setBadgeCount(total);
}

// Without a tray the alert is dropped, as is a preview; setTray() replays only the badge count.
void ShellDesktopAlerts::setTrayAlert(bool alert) {
    if (tray_)
        tray_->setAlert(alert);
}

void ShellDesktopAlerts::setTrayPreview(const QJsonObject &payload) {
    if (tray_)
        tray_->setPreview(payload);
}

} // namespace plix::shell
