/*
 * Turns answers from the session bus into the flags of DesktopCaps. start() sends three
 * asynchronous queries, whose replies fill the shared probe_ from the event loop in whatever order
 * they arrive. The last reply brings pending_ to zero; finishIfDone() then has desktopCapsFrom()
 * derive the flags and emits detected(). A failed query still counts as finished, so a result is
 * reported even when a service is absent.
 */
#include "shell/desktop_caps.h"

#include "shell/shell_log.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

// Docks and task bars known to draw com.canonical.Unity.LauncherEntry counts.
bool hasLauncherEntryHost(const DesktopProbe &probe) {
    static const QStringList kHosts{u"com.canonical.Unity"_s, u"org.kde.plasmashell"_s, u"net.launchpad.plank"_s};
    for (const auto &name : kHosts) {
        if (probe.busNames.contains(name))
            return true;
    }
    // Without a known bus name, the desktop's own name decides. The variable holds a
    // colon-separated list: "ubuntu:Unity" splits into two entries and matches on the second,
    // while "GNOME" matches nothing. Whole entries are compared, regardless of case.
    const auto desktops = probe.currentDesktop.split(u':', Qt::SkipEmptyParts);
    return desktops.contains(u"Unity"_s, Qt::CaseInsensitive) || desktops.contains(u"KDE"_s, Qt::CaseInsensitive);
}

} // namespace

QJsonObject DesktopCaps::toJson() const {
    return {{u"tray"_s, tray},
            {u"notifications"_s, notifications},
            {u"notificationActions"_s, notificationActions},
            {u"notificationBodyMarkup"_s, notificationBodyMarkup},
            {u"launcherBadge"_s, launcherBadge}};
}

DesktopCaps desktopCapsFrom(const DesktopProbe &probe) {
    DesktopCaps caps;
    caps.tray = probe.trayAvailable;
    // A server that answered with an empty list still counts: notifications is true and both
    // detail flags stay false. With no answer all three stay false.
    if (probe.notificationCapabilities) {
        caps.notifications = true;
        caps.notificationActions = probe.notificationCapabilities->contains(u"actions"_s);
        caps.notificationBodyMarkup = probe.notificationCapabilities->contains(u"body-markup"_s);
    }
    caps.launcherBadge = hasLauncherEntryHost(probe);
    return caps;
}

void DesktopCapsDetector::start() {
    probe_.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus nothing is pending, so detected() is emitted before start() returns and
    // receivers must be connected beforehand. Only the desktop's name can then set a flag.
    if (!bus.isConnected()) {
        finishIfDone();
        return;
    }
    auto ask = [&](QDBusMessage message, auto onReply) {
        // Counted at sending: finished arrives through the event loop, so all three queries are
        // counted before the first reply is handled and nothing is reported early. A call
        // unanswered after 5000 ms ends as an error reply.
        ++pending_;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 5000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, onReply](QDBusPendingCallWatcher *w) {
            onReply(*w);
            w->deleteLater();
            --pending_;
            finishIfDone();
        });
    };
    ask(QDBusMessage::createMethodCall(u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
                                       u"org.freedesktop.Notifications"_s, u"GetCapabilities"_s),
        [this](QDBusPendingCallWatcher &w) {
            const QDBusPendingReply<QStringList> reply = w;
            if (!reply.isError())
                probe_.notificationCapabilities = reply.value();
        });
    // A tray that shows status notifier items (what Qt's tray icon uses on
    // this desktop) registers its host with the watcher.
    QDBusMessage trayQuery = QDBusMessage::createMethodCall(u"org.kde.StatusNotifierWatcher"_s,
                                                            u"/StatusNotifierWatcher"_s,
                                                            u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    trayQuery << u"org.kde.StatusNotifierWatcher"_s << u"IsStatusNotifierHostRegistered"_s;
    ask(trayQuery, [this](QDBusPendingCallWatcher &w) {
        const QDBusPendingReply<QDBusVariant> reply = w;
        // The property arrives wrapped in a variant. An error, such as no watcher on the bus,
        // reads as no tray.
        probe_.trayAvailable = !reply.isError() && reply.value().variant().toBool();
    });
    ask(QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                       u"org.freedesktop.DBus"_s, u"ListNames"_s),
        [this](QDBusPendingCallWatcher &w) {
            const QDBusPendingReply<QStringList> reply = w;
            if (!reply.isError())
                probe_.busNames = reply.value();
        });
}

void DesktopCapsDetector::finishIfDone() {
    if (pending_ > 0)
        return;
    const DesktopCaps caps = desktopCapsFrom(probe_);
    qCInfo(lcShell) << "desktop capabilities: tray" << caps.tray << "notifications" << caps.notifications
                    << "actions" << caps.notificationActions << "body markup" << caps.notificationBodyMarkup
                    << "launcher badge" << caps.launcherBadge;
    emit detected(caps);
}

} // namespace plix::shell
