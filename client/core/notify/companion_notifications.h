#pragma once

#include "core/realtime/subscription.h"

#include <QtCore/QString>

#include <functional>

namespace plix {

// A new message of the AI companion that may be notified. `canNotify` is
// asked again after every wait: the message may have been read meanwhile.
struct CompanionMessageCandidate {
    QString conversationId;
    QString text;
    std::function<bool()> canNotify;
};

// Where the companion's store hands its eligible new messages to the
// notifier, tells it that its unread count changed, and that everything of
// its conversation was read (its notifications go).
class CompanionNotifications {
public:
    virtual ~CompanionNotifications() = default;
    virtual Subscription subscribeMessages(std::function<void(const CompanionMessageCandidate &)> listener) = 0;
    virtual Subscription subscribeUnread(std::function<void()> listener) = 0;
    virtual Subscription subscribeRead(std::function<void(const QString &conversationId)> listener) = 0;
    virtual qint64 unreadCount() const = 0;
};

} // namespace plix
