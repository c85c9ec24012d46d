#pragma once

#include "core/notify/unread_increases.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace plix {

struct DesktopNotification {
    QString title;
    QString body; // plain text; the desktop side escapes it where markup is drawn
    NotificationRoute route;
    QString scope; // the account scope it belongs to: a click from another one does nothing
};

// What the desktop offers the notifier: system notifications with their
// permission, the launcher badge, the window's urgency, the message sound and
// the tray. Every call may do nothing (no service, no tray); none throws.
class DesktopAlerts {
public:
    virtual ~DesktopAlerts() = default;

    // Whether notifications can be shown now. Never throws: false on failure.
    virtual QCoro::Task<bool> notificationPermission() = 0;
    virtual void showNotification(const DesktopNotification &notification) = 0;
    virtual void withdrawConversation(const QString &conversationId) = 0;
    virtual void withdrawAll() = 0;

    virtual void playMessageSound() = 0;
    // The in-app hint that system notifications are off.
    virtual void showPermissionHint() = 0;
    // While the window lacks the focus: the window manager's urgency.
    virtual void requestAttention() = 0;
    virtual void setBadgeCount(qint64 total) = 0;

    virtual bool hasTray() const = 0;
    virtual void setTrayAlert(bool alert) = 0;
    virtual void setTrayPreview(const QJsonObject &payload) = 0;
};

} // namespace plix
