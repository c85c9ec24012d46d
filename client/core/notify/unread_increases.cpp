#include "core/notify/unread_increases.h"

#include "core/inbox/inbox_rules.h"
#include "core/text/path_component.h"

using namespace Qt::StringLiterals;

namespace plix {

UnreadCounts snapshotUnread(const QList<GroupSummary> &groups) {
    UnreadCounts counts;
    counts.reserve(groups.size() * 2);
    for (const GroupSummary &group : groups) {
        counts.insert(group.conversationId, group.unreadCount);
        if (group.directAi)
            counts.insert(group.directAi->conversationId, group.directAi->unreadCount);
    }
    return counts;
}

QString notificationRoutePath(const NotificationRoute &route) {
    switch (route.kind) {
    case NotificationRouteKind::Group:
        return u"/chat/group/"_s + encodePathComponent(route.conversationId);
    case NotificationRouteKind::DirectAi:
        return u"/chat/dm/"_s + encodePathComponent(route.conversationId);
    case NotificationRouteKind::Companion:
        return u"/chat/big-octopus"_s;
    }
    Q_UNREACHABLE();
    return {};
}

QList<UnreadIncrease> collectUnreadIncreases(const QList<GroupSummary> &groups, const UnreadCounts &previous,
                                             const QHash<QString, qint64> &baselinePending, qint64 nowMs) {
    QList<UnreadIncrease> out;
    for (const GroupSummary &group : groups) {
        if (!baselinePending.contains(group.conversationId) &&
            !isConversationMuted(group.notificationSettings, nowMs) &&
            group.unreadCount > previous.value(group.conversationId, 0)) {
            out.append({.conversationId = group.conversationId,
                        .groupDisplayName = group.displayName,
                        .preview = group.lastMessagePreview,
                        .previewType = group.lastMessageType,
                        .settingsVersion = group.notificationSettings
                                               ? std::optional(group.notificationSettings->version)
                                               : std::nullopt});
        }
        if (const auto &dm = group.directAi; dm && dm->unreadCount > previous.value(dm->conversationId, 0)) {
            out.append({.conversationId = dm->conversationId,
                        .preview = dm->lastMessagePreview,
                        .previewType = dm->lastMessageType});
        }
    }
    return out;
}

bool increaseStillStands(const UnreadIncrease &increase, const QList<GroupSummary> &groups,
                         const QHash<QString, qint64> &baselinePending, qint64 nowMs) {
    if (baselinePending.contains(increase.conversationId))
        return false;
    for (const GroupSummary &group : groups) {
        if (increase.groupDisplayName && group.conversationId == increase.conversationId) {
            const auto version = group.notificationSettings ? std::optional(group.notificationSettings->version)
                                                            : std::nullopt;
            return group.unreadCount > 0 && group.lastMessagePreview == increase.preview &&
                   version == increase.settingsVersion && !isConversationMuted(group.notificationSettings, nowMs);
        }
        if (!increase.groupDisplayName && group.directAi && group.directAi->conversationId == increase.conversationId)
            return group.directAi->unreadCount > 0 && group.directAi->lastMessagePreview == increase.preview;
    }
    return false;
}

QStringList conversationsRead(const UnreadCounts &previous, const UnreadCounts &current) {
    QStringList out;
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
        if (it.value() > 0 && current.value(it.key(), 0) <= 0)
            out.append(it.key());
    }
    out.sort();
    return out;
}

} // namespace plix
