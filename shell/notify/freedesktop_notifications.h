#pragma once

#include "core/notify/desktop_alerts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>

namespace plix::shell {

// System notifications through org.freedesktop.Notifications. Each one
// remembers its conversation and account scope: a click reports both (the
// client ignores one from another account), withdrawing a conversation or
// everything closes what is shown, including notifications whose Notify
// call has not answered yet. Calls never block; failures are logged and
// otherwise ignored.
class FreedesktopNotifications final : public QObject {
    Q_OBJECT
public:
    static constexpr int kCallTimeoutMs = 5'000;

    FreedesktopNotifications(QDBusConnection bus, QString desktopEntry, QObject *parent = nullptr);
    ~FreedesktopNotifications() override;

    // The server draws a subset of HTML in bodies: ours are escaped then.
    void setBodyMarkup(bool markup) { bodyMarkup_ = markup; }

    // Granted while a server answers: a yes is kept for the run, a failure
    // (no server) is asked again on the next call.
    QCoro::Task<bool> permission();

    void show(const DesktopNotification &notification);
    void closeConversation(const QString &conversationId);
    void closeAll();

    // Notifications on screen, by conversation (tests and the log).
    int shownCount() const { return int(shown_.size()); }

signals:
    void activated(const plix::NotificationRoute &route, const QString &scope);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Entry {
        NotificationRoute route;
        QString scope;
        bool withdrawn = false; // while its Notify call was on its way
    };
    void close(uint id);

    QDBusConnection bus_;
    QString desktopEntry_;
    bool bodyMarkup_ = false;
    bool granted_ = false;
    QHash<uint, Entry> shown_;
    // Notify calls on their way, by our own ticket; closing one removes it,
    // and its id is closed as soon as it arrives.
    QHash<quint64, Entry> pending_;
    quint64 nextTicket_ = 0;
};

} // namespace plix::shell
