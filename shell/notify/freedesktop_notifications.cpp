/*
 * Talks to the notification server with asynchronous D-Bus calls and keeps track of which server
 * id belongs to which conversation. show() parks an entry in pending_ under a local ticket, and
 * the Notify reply moves it to shown_ under the server's id, or closes it at once if it was
 * withdrawn in between. The server's signals are looked up in shown_, so an id that is not there
 * is ignored. close() drops the entry first and then tells the server.
 */
#include "shell/notify/freedesktop_notifications.h"

#include "core/async/deferred.h"
#include "shell/shell_log.h"

#include <QtCore/QPointer>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kInterface = u"org.freedesktop.Notifications"_s;
const QString kDefaultAction = u"default"_s;

QDBusMessage call(const QString &method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// Runs `onReply` with the answer when it comes (or the call's time-out), on
// the receiver's thread. The watcher goes with the receiver.
template<typename OnReply>
QDBusPendingCallWatcher *whenAnswered(QDBusConnection &bus, const QDBusMessage &message, QObject *receiver,
                                      OnReply onReply) {
    auto *watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(message, FreedesktopNotifications::kCallTimeoutMs), receiver);
    // The watcher is also the connection's context, so a receiver destroyed early takes the
    // callback with it. After a reply the watcher deletes itself later, because it is still
    // emitting finished here.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, receiver,
                     [onReply = std::move(onReply)](QDBusPendingCallWatcher *w) mutable {
                         onReply(*w);
                         w->deleteLater();
                     });
    return watcher;
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QString desktopEntry, QObject *parent)
    : QObject(parent), bus_(std::move(bus)), desktopEntry_(std::move(desktopEntry)) {
    // These string-based connections are resolved at run time: the slot names and argument types
    // must match the declarations under Q_SLOTS, or the signals never arrive.
    bus_.connect(kService, kPath, kInterface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, u"NotificationClosed"_s, this,
                 SLOT(onNotificationClosed(uint, uint)));
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

QCoro::Task<bool> FreedesktopNotifications::permission() {
    if (granted_)
        co_return true;
    Deferred<bool> answer;
    const QPointer self(this);
    auto *watcher =
        whenAnswered(bus_, call(u"GetCapabilities"_s), this, [self, answer](QDBusPendingCallWatcher &w) mutable {
            const bool answered = !w.isError();
            if (self && answered)
                self->granted_ = true;
            answer.resolve(answered);
        });
    // Gone before the answer (the shell closing): the waiter is not left hanging.
    connect(watcher, &QObject::destroyed, [answer]() mutable { answer.resolve(false); });
    // Nothing after the wait may touch this object, since its destruction is one of the ways the
    // wait ends.
    co_return co_await answer;
}

// The replaced id of 0 makes each call a new notification, and the time-out of -1 leaves the
// expiry to the server.
void FreedesktopNotifications::show(const DesktopNotification &notification) {
    QDBusMessage message = call(u"Notify"_s);
    const QString body = bodyMarkup_ ? notification.body.toHtmlEscaped() : notification.body;
    const QVariantMap hints{{u"desktop-entry"_s, desktopEntry_}, {u"category"_s, u"im.received"_s}};
    // The default action is the click on the notification; its label is
    // shown only by servers that draw it as a button.
    // The icon is installed under the desktop entry's name.
    message << u"Plix"_s << uint(0) << desktopEntry_ << notification.title << body
            << QStringList{kDefaultAction, notification.title} << hints << int(-1);
    // The server's id is known only from the reply, so the call is tracked by a ticket until then;
    // the first one is 1.
    const quint64 ticket = ++nextTicket_;
    pending_.insert(ticket, {notification.route, notification.scope});
    whenAnswered(bus_, message, this, [this, ticket](QDBusPendingCallWatcher &w) {
        const QDBusPendingReply<uint> reply = w;
        // Taken out before the error check, so a failed call leaves no entry behind.
        const auto entry = pending_.take(ticket);
        if (reply.isError()) {
            qCInfo(lcShell) << "a notification could not be shown:" << reply.error().name();
            return;
        }
        if (entry.withdrawn)
            close(reply.value());
        else
            shown_.insert(reply.value(), entry);
    });
}

void FreedesktopNotifications::closeConversation(const QString &conversationId) {
    // An entry without a server id cannot be closed yet; the mark makes the reply handler do it.
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->route.conversationId == conversationId)
            it->withdrawn = true;
    }
    // close() removes from shown_, so the loop runs over a copy of the ids.
    const QList<uint> ids = shown_.keys();
    for (uint id : ids) {
        if (shown_.value(id).route.conversationId == conversationId)
            close(id);
    }
}

void FreedesktopNotifications::closeAll() {
    for (auto &entry : pending_)
        entry.withdrawn = true;
    const QList<uint> ids = shown_.keys();
    for (uint id : ids)
        close(id);
}

void FreedesktopNotifications::close(uint id) {
    // Forgotten without waiting for the server: a click that still arrives for this id no longer
    // opens anything, and the later closed signal finds nothing to remove.
    shown_.remove(id);
    QDBusMessage message = call(u"CloseNotification"_s);
    message << id;
    whenAnswered(bus_, message, this, [](QDBusPendingCallWatcher &) {});
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString &action) {
    const auto it = shown_.constFind(id);
    if (it == shown_.cend() || action != kDefaultAction)
        return;
    // Copied before the signal, because a slot may close notifications and so invalidate the
    // iterator.
    const Entry entry = *it;
    emit activated(entry.route, entry.scope);
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint) {
    shown_.remove(id);
}

} // namespace plix::shell
