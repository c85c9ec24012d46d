#pragma once

// In-process fakes of the desktop's D-Bus services, each on a connection of
// its own to the test's private session bus (PrivateSessionBus), so the code
// under test reaches them through the bus as it would the real ones. Calls
// are answered from the event loop: the code under test must not block.

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>

namespace plix::test {

// org.freedesktop.Notifications.
class FakeNotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id = 0;
        QString appName, icon, summary, body;
        QStringList actions;
        QVariantMap hints;
    };

    explicit FakeNotificationServer(QStringList capabilities = {QStringLiteral("actions"),
                                                                QStringLiteral("body-markup")},
                                    QObject *parent = nullptr);
    ~FakeNotificationServer() override;

    // Takes the name on the bus; false when that failed.
    bool start();
    // Leaves the bus, as a server that went away.
    void stop();

    QList<Shown> shown;      // every Notify, in order
    QList<uint> closedByApp; // CloseNotification calls
    QList<uint> open() const; // shown and not closed

    // The user clicks the notification (the default action, or `action`).
    void click(uint id, const QString &action = QStringLiteral("default"));

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);

private:
    QStringList capabilities_;
    QDBusConnection bus_;
    uint nextId_ = 0;
};

// org.kde.StatusNotifierWatcher with a host registered (or not).
class FakeStatusNotifierWatcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    explicit FakeStatusNotifierWatcher(bool hostRegistered, QObject *parent = nullptr);
    ~FakeStatusNotifierWatcher() override;

    bool start();

    bool hostRegistered() const { return hostRegistered_; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service);
    void RegisterStatusNotifierHost(const QString &) {}

private:
    bool hostRegistered_;
    QStringList items_;
    QDBusConnection bus_;
};

// A dock that draws com.canonical.Unity.LauncherEntry counts: every Update
// it heard, as {application URI, count, count-visible}.
class FakeLauncherDock final : public QObject {
    Q_OBJECT
public:
    struct Update {
        QString appUri;
        qint64 count = 0;
        bool visible = false;
    };
    explicit FakeLauncherDock(QObject *parent = nullptr);
    ~FakeLauncherDock() override;

    bool listen();
    QList<Update> updates;

private Q_SLOTS:
    void onUpdate(const QString &appUri, const QVariantMap &properties);

private:
    QDBusConnection bus_;
};

} // namespace plix::test
