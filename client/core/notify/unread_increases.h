#pragma once

// The notifier's pure rules: what the list's unread counts were, which
// conversations gained unread messages since, and where a click on one goes.

#include "core/inbox/group_summary.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace plix {

// Conversation id to unread count: every island's group conversation and,
// where there is one, its private AI conversation.
using UnreadCounts = QHash<QString, qint64>;
UnreadCounts snapshotUnread(const QList<GroupSummary> &groups);

enum class NotificationRouteKind { Group, DirectAi, Companion };

struct NotificationRoute {
    QString conversationId;
    NotificationRouteKind kind = NotificationRouteKind::Group;
    bool operator==(const NotificationRoute &) const = default;
};

// The screen a notification opens: /chat/group/<id>, /chat/dm/<id> or the
// companion's conversation.
QString notificationRoutePath(const NotificationRoute &route);

// A conversation that gained unread messages, with what it showed then, so
// that a later check can tell whether it still stands.
struct UnreadIncrease {
    QString conversationId;
    // The island's name for its group conversation (possibly empty); nullopt
    // for the private AI conversation.
    std::optional<QString> groupDisplayName;
    std::optional<QString> preview;
    std::optional<QString> previewType;
    std::optional<qint64> settingsVersion; // the group's notification settings then
    bool operator==(const UnreadIncrease &) const = default;

    NotificationRoute route() const {
        return {conversationId, groupDisplayName ? NotificationRouteKind::Group : NotificationRouteKind::DirectAi};
    }
};

// Group conversations above their previous count (0 when unseen) that are
// neither muted nor waiting for a baseline; private AI conversations above
// their previous count (they have neither test).
QList<UnreadIncrease> collectUnreadIncreases(const QList<GroupSummary> &groups, const UnreadCounts &previous,
                                             const QHash<QString, qint64> &baselinePending, qint64 nowMs);

// Whether the increase still describes the conversation in `groups`: unread
// messages, the same last preview and, for a group, the same settings
// version, not muted and no baseline pending.
bool increaseStillStands(const UnreadIncrease &increase, const QList<GroupSummary> &groups,
                         const QHash<QString, qint64> &baselinePending, qint64 nowMs);

// Conversations that had unread messages and have none now (read here or
// elsewhere, or gone from the list): their notifications are withdrawn.
QStringList conversationsRead(const UnreadCounts &previous, const UnreadCounts &current);

} // namespace plix
