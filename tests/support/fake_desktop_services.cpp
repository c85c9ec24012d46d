/*
 * Plays the desktop's side of three D-Bus interfaces for tests. Each fake opens a session-bus
 * connection of its own, exports its slots there or subscribes to a signal, and records what
 * arrives in lists the test can read. Nothing is received before start() or listen() has
 * succeeded, and deliveries need a running event loop.
 */
#include "support/fake_desktop_services.h"

#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>

using namespace Qt::StringLiterals;

namespace plix::test {

namespace {

const QString kNotifications = u"org.freedesktop.Notifications"_s;
const QString kNotificationsPath = u"/org/freedesktop/Notifications"_s;

// QtDBus keeps connections by name, so a name of its own gives the fake a connection apart from
// the application's. Two live fakes of one class would share theirs.
QDBusConnection ownConnection(const QString &name) {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

} // namespace

FakeNotificationServer::FakeNotificationServer(QStringList capabilities, QObject *parent)
    : QObject(parent), capabilities_(std::move(capabilities)), bus_(ownConnection(u"fake-notification-server"_s)) {}

FakeNotificationServer::~FakeNotificationServer() {
    stop();
    QDBusConnection::disconnectFromBus(bus_.name());
}

bool FakeNotificationServer::start() {
    // The object is exported before the name is taken, so a client that sees the name appear finds
    // the object already there.
    return bus_.isConnected() &&
           bus_.registerObject(kNotificationsPath, this, QDBusConnection::ExportAllSlots) &&
           bus_.registerService(kNotifications);
}

void FakeNotificationServer::stop() {
    bus_.unregisterService(kNotifications);
    bus_.unregisterObject(kNotificationsPath);
}

// Only CloseNotification() calls count as closing; an id that was passed to click() is still
// listed.
QList<uint> FakeNotificationServer::open() const {
    QList<uint> ids;
    for (const Shown &s : shown) {
        if (!closedByApp.contains(s.id))
            ids << s.id;
    }
    return ids;
}

// The action goes out before the closing, so the application still knows the notification when it
// has to act on it. The id is not checked against shown.
void FakeNotificationServer::click(uint id, const QString &action) {
    QDBusMessage invoked = QDBusMessage::createSignal(kNotificationsPath, kNotifications, u"ActionInvoked"_s);
    invoked << id << action;
    bus_.send(invoked);
    QDBusMessage closed = QDBusMessage::createSignal(kNotificationsPath, kNotifications, u"NotificationClosed"_s);
    closed << id << uint(2); // dismissed by the user
    bus_.send(closed);
}

QStringList FakeNotificationServer::GetCapabilities() {
    return capabilities_;
}

uint FakeNotificationServer::Notify(const QString &appName, uint, const QString &appIcon, const QString &summary,
                                    const QString &body, const QStringList &actions, const QVariantMap &hints,
                                    int) {
    // The id to replace is ignored: an update gets a new id and a further entry in shown. Ids
    // start at 1, since 0 means "no notification" in the protocol.
    const uint id = ++nextId_;
    shown.append({id, appName, appIcon, summary, body, actions, hints});
    return id;
}

void FakeNotificationServer::CloseNotification(uint id) {
    // Recorded for any id, known or not, and confirmed with the signal a real server sends.
    closedByApp.append(id);
    QDBusMessage closed = QDBusMessage::createSignal(kNotificationsPath, kNotifications, u"NotificationClosed"_s);
    closed << id << uint(3); // closed by a call
    bus_.send(closed);
}

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(bool hostRegistered, QObject *parent)
    : QObject(parent), hostRegistered_(hostRegistered), bus_(ownConnection(u"fake-status-notifier-watcher"_s)) {}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
    bus_.unregisterService(u"org.kde.StatusNotifierWatcher"_s);
    bus_.unregisterObject(u"/StatusNotifierWatcher"_s);
    QDBusConnection::disconnectFromBus(bus_.name());
}

bool FakeStatusNotifierWatcher::start() {
    // Properties are exported as well as slots, because clients read from one whether a host is
    // registered.
    return bus_.isConnected() &&
           bus_.registerObject(u"/StatusNotifierWatcher"_s, this,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
           bus_.registerService(u"org.kde.StatusNotifierWatcher"_s);
}

// Kept as received, duplicates included, and no signal announces the new item.
void FakeStatusNotifierWatcher::RegisterStatusNotifierItem(const QString &service) {
    items_.append(service);
}

FakeLauncherDock::FakeLauncherDock(QObject *parent)
    : QObject(parent), bus_(ownConnection(u"fake-launcher-dock"_s)) {}

FakeLauncherDock::~FakeLauncherDock() {
    QDBusConnection::disconnectFromBus(bus_.name());
}

bool FakeLauncherDock::listen() {
    // The empty service and path match any sender, so the test need not know the application's bus
    // name.
    return bus_.connect(QString(), QString(), u"com.canonical.Unity.LauncherEntry"_s, u"Update"_s, this,
                        SLOT(onUpdate(QString, QVariantMap)));
}

void FakeLauncherDock::onUpdate(const QString &appUri, const QVariantMap &properties) {
    // A property missing from the update reads as 0 or false, the same as one sent with that
    // value.
    updates.append({appUri, properties.value(u"count"_s).toLongLong(), properties.value(u"count-visible"_s).toBool()});
}

} // namespace plix::test
