#pragma once

// The inbox's pure rules: muting, the settings merge, activity and order,
// badges and the unread total.

#include "core/inbox/group_summary.h"

#include <QtCore/QHash>

#include <functional>
#include <optional>

namespace plix {

// Muted: settings exist and either the level is not ALL or muteUntil lies
// in the future (an unreadable muteUntil does not mute).
bool isConversationMuted(const std::optional<ConversationNotificationSettings> &settings, qint64 nowMs);

// The known value unless the new one is missing or strictly older.
std::optional<ConversationNotificationSettings>
mergeConversationNotificationSettings(const std::optional<ConversationNotificationSettings> &known,
                                      const std::optional<ConversationNotificationSettings> &incoming);

// Milliseconds of a server timestamp; 0 when missing or unreadable.
qint64 timestampMs(const std::optional<QString> &text);

// The largest of the group's and private chat's last message times, the
// creation time and the local send bumps of both conversations.
qint64 activityTimeMs(const GroupSummary &group, const QHash<QString, qint64> &localBumps);

using IsPinned = std::function<bool(const QString &conversationId)>;

// Indices into `groups` in list order: non-archived pinned islands, then the
// other non-archived ones, each newest activity first; archived islands after
// them in server order. Equal keys keep the server order.
QList<int> inboxOrder(const QList<GroupSummary> &groups, const QHash<QString, qint64> &localBumps,
                      const IsPinned &isPinned);

struct RowBadge {
    enum class Kind { None, Dot, Count } kind = Kind::None;
    QString text; // the number, or "99+"
    bool operator==(const RowBadge &) const = default;
};
RowBadge rowBadge(qint64 unreadCount, bool muted);

// The group's unread (0 when muted) plus its private AI chat's (never muted),
// over every island, plus the AI companion's.
qint64 computeTotalUnread(const QList<GroupSummary> &groups, qint64 companionUnread, qint64 nowMs);
// "" for 0 or less, "..." above 99, else the number.
QString unreadBadgeLabel(qint64 count);
// Conversations (groups and private AI chats) with a positive count.
QStringList collectUnreadConversationIds(const QList<GroupSummary> &groups);

} // namespace plix
