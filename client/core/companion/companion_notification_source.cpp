/*
 * Relays three signals of the companion store to the notifier's listeners and wraps each
 * connection in a Subscription that cuts it.
 */
#include "core/companion/companion_notification_source.h"

#include "core/companion/companion_store.h"

namespace plix {

CompanionNotificationSource::CompanionNotificationSource(CompanionStore &store, QObject *parent)
    : QObject(parent), store_(store), lastUnread_(store.unreadCount()) {
    // The store emits changed() for many reasons, so the count is compared with the last one seen.
    // lastUnread_ is updated before the signal goes out: 3 to 3 stays silent, 3 to 5 emits once.
    connect(&store_, &CompanionStore::changed, this, [this] {
        const qint64 unread = store_.unreadCount();
        if (std::exchange(lastUnread_, unread) != unread)
            emit unreadChanged();
    });
}

CompanionNotificationSource::~CompanionNotificationSource() = default;

Subscription CompanionNotificationSource::subscribeMessages(
    std::function<void(const CompanionMessageCandidate &)> listener) {
    const QMetaObject::Connection connection =
        connect(&store_, &CompanionStore::notificationCandidate, this,
                [listener = std::move(listener)](const CompanionNotificationCandidate &candidate) {
                    // canNotify goes along uncalled, so the listener can ask when it is about to
                    // show something.
                    listener({candidate.conversationId, candidate.text, candidate.canNotify});
                });
    // A connection outlives neither end, so disconnecting stays safe after either went.
    return Subscription([connection] { QObject::disconnect(connection); });
}

Subscription CompanionNotificationSource::subscribeUnread(std::function<void()> listener) {
    // Connects to the filtered signal of this object, not to the store's changed(), so the
    // listener hears only real moves of the count.
    const QMetaObject::Connection connection =
        connect(this, &CompanionNotificationSource::unreadChanged, this, std::move(listener));
    return Subscription([connection] { QObject::disconnect(connection); });
}

Subscription CompanionNotificationSource::subscribeRead(std::function<void(const QString &conversationId)> listener) {
    const QMetaObject::Connection connection = connect(&store_, &CompanionStore::allRead, this, std::move(listener));
    return Subscription([connection] { QObject::disconnect(connection); });
}

qint64 CompanionNotificationSource::unreadCount() const {
    return store_.unreadCount();
}

} // namespace plix
