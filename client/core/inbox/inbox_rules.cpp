#include "core/inbox/inbox_rules.h"

#include "core/env/server_timestamp.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {

bool isConversationMuted(const std::optional<ConversationNotificationSettings> &settings, qint64 nowMs) {
    if (!settings)
        return false;
    if (settings->level != u"ALL"_s)
        return true;
    return settings->muteUntil && timestampMs(settings->muteUntil) > nowMs;
}

std::optional<ConversationNotificationSettings>
mergeConversationNotificationSettings(const std::optional<ConversationNotificationSettings> &known,
                                      const std::optional<ConversationNotificationSettings> &incoming) {
    if (!incoming)
        return known;
    if (known && known->version > incoming->version)
        return known;
    return incoming;
}

qint64 timestampMs(const std::optional<QString> &text) {
    if (!text)
        return 0;
    const double ms = parseServerTimestampMs(*text);
    return std::isfinite(ms) ? qint64(ms) : 0;
}

qint64 activityTimeMs(const GroupSummary &group, const QHash<QString, qint64> &localBumps) {
    qint64 best = std::max(timestampMs(group.lastMessageAt), timestampMs(group.createdAt));
    best = std::max(best, localBumps.value(group.conversationId, 0));
    if (group.directAi) {
        best = std::max(best, timestampMs(group.directAi->lastMessageAt));
        best = std::max(best, localBumps.value(group.directAi->conversationId, 0));
    }
    return best;
}

QList<int> inboxOrder(const QList<GroupSummary> &groups, const QHash<QString, qint64> &localBumps,
                      const IsPinned &isPinned) {
    struct Key {
        int index;
        bool pinned;
        qint64 activity;
    };
    QList<Key> active;
    QList<int> archived;
    active.reserve(groups.size());
    for (int i = 0; i < groups.size(); ++i) {
        const GroupSummary &g = groups[i];
        if (g.isArchived())
            archived.append(i);
        else
            active.append({i, isPinned && isPinned(g.conversationId), activityTimeMs(g, localBumps)});
    }
    std::stable_sort(active.begin(), active.end(), [](const Key &a, const Key &b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        return a.activity > b.activity;
    });
    QList<int> order;
    order.reserve(groups.size());
    for (const Key &key : active)
        order.append(key.index);
    order.append(archived);
    return order;
}

RowBadge rowBadge(qint64 unreadCount, bool muted) {
    if (unreadCount <= 0)
        return {};
    if (muted)
        return {RowBadge::Kind::Dot, {}};
    return {RowBadge::Kind::Count, unreadCount > 99 ? u"99+"_s : QString::number(unreadCount)};
}

qint64 computeTotalUnread(const QList<GroupSummary> &groups, qint64 companionUnread, qint64 nowMs) {
    qint64 total = std::max<qint64>(0, companionUnread);
    for (const GroupSummary &g : groups) {
        if (!isConversationMuted(g.notificationSettings, nowMs))
            total += std::max<qint64>(0, g.unreadCount);
        if (g.directAi)
            total += std::max<qint64>(0, g.directAi->unreadCount);
    }
    return total;
}

QString unreadBadgeLabel(qint64 count) {
    if (count <= 0)
        return {};
    return count > 99 ? u"..."_s : QString::number(count);
}

QStringList collectUnreadConversationIds(const QList<GroupSummary> &groups) {
    QStringList ids;
    for (const GroupSummary &g : groups) {
        if (g.unreadCount > 0)
            ids.append(g.conversationId);
        if (g.directAi && g.directAi->unreadCount > 0)
            ids.append(g.directAi->conversationId);
    }
    return ids;
}

} // namespace plix
