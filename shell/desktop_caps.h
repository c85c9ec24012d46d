#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QStringList>

namespace plix::shell {

// What this desktop offers; the client branches on these flags.
struct DesktopCaps {
    bool tray = false;
    bool notifications = false;
    bool notificationActions = false;
    bool notificationBodyMarkup = false;
    bool launcherBadge = false;

    QJsonObject toJson() const;
    friend bool operator==(const DesktopCaps &, const DesktopCaps &) = default;
};

// What the session bus said: the notification server's capabilities (absent
// when no server answered) and the names on the bus.
struct DesktopProbe {
    bool trayAvailable = false;
    std::optional<QStringList> notificationCapabilities;
    QStringList busNames;
    QString currentDesktop; // XDG_CURRENT_DESKTOP
};

DesktopCaps desktopCapsFrom(const DesktopProbe &probe);

// Asks the desktop once, without blocking on the bus, and reports the result.
class DesktopCapsDetector : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void start();

signals:
    void detected(const plix::shell::DesktopCaps &caps);

private:
    void finishIfDone();
    DesktopProbe probe_;
    int pending_ = 0;
};

} // namespace plix::shell
