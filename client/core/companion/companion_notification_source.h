#pragma once

#include "core/notify/companion_notifications.h"

#include <QtCore/QObject>

namespace plix {

class CompanionStore;

// The companion store as the notifier sees it: its notification candidates,
// its unread count, told only when the count moved (the store changes far
// more often than its count does), and its conversation read to the end.
class CompanionNotificationSource final : public QObject, public CompanionNotifications {
    Q_OBJECT
public:
    explicit CompanionNotificationSource(CompanionStore &store, QObject *parent = nullptr);
    ~CompanionNotificationSource() override;

    Subscription subscribeMessages(std::function<void(const CompanionMessageCandidate &)> listener) override;
    Subscription subscribeUnread(std::function<void()> listener) override;
    Subscription subscribeRead(std::function<void(const QString &conversationId)> listener) override;
    qint64 unreadCount() const override;

signals:
    void unreadChanged();

private:
    CompanionStore &store_;
    qint64 lastUnread_ = 0;
};

} // namespace plix
