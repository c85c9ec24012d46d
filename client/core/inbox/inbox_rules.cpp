/*
 * Rules that turn conversation summaries into mute states, list order, badges and unread totals.
 * The functions keep no state: the current time, local activity and pin lookup are passed in, so
 * equal inputs give equal answers. Timestamps go through timestampMs(), where 0 stands for "no
 * usable time", and the comparisons for muting and ordering rely on that.
 */
#include "core/inbox/inbox_rules.h"

#include "core/env/server_timestamp.h"

#include <QtCore/QDate>
#include <QtCore/QTime>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {

bool isConversationMuted(const std::optional<ConversationNotificationSettings> &settings, qint64 nowMs) {
    if (!settings)
        return false;
    // Any level other than "ALL" mutes without an end. With "ALL", only a muteUntil later than now
    // does; a missing or unreadable one does not, and at the exact end time the mute is over.
    if (settings->level != u"ALL"_s)
        return true;
    return settings->muteUntil && timestampMs(settings->muteUntil) > nowMs;
}

std::optional<ConversationNotificationSettings>
mergeConversationNotificationSettings(const std::optional<ConversationNotificationSettings> &known,
                                      const std::optional<ConversationNotificationSettings> &incoming) {
    if (!incoming)
        return known;
    // An older version arriving late does not undo a newer one. On equal versions the incoming
    // settings win.
    if (known && known->version > incoming->version)
        return known;
    return incoming;
}

namespace {

// The service's own form, "2026-03-04T10:05:00.123Z", read without the
// general parser: a list load reads several per island.
std::optional<qint64> canonicalUtcMs(const QString &text) {
    // The length is tested first, so the fixed positions below are within the text.
    if (text.size() != 24 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' ||
        text[16] != u':' || text[19] != u'.' || text[23] != u'Z')
        return std::nullopt;
    const auto number = [&](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2), millis = number(20, 3);
    // A well-formed text with an impossible date, such as 30 February, is refused here and left to
    // the general parser.
    if (!date.isValid() || !QTime::isValid(hour, minute, second, millis))
        return std::nullopt;
    constexpr qint64 kEpochJulianDay = 2440588;
    // Whole days since 1970 plus the time of day: "1970-01-02T00:00:01.500Z" gives 86,400,000 +
    // 1,500 = 86,401,500.
    return (date.toJulianDay() - kEpochJulianDay) * 86'400'000 + hour * 3'600'000LL + minute * 60'000LL +
           second * 1'000LL + millis;
}

} // namespace

qint64 timestampMs(const std::optional<QString> &text) {
    if (!text)
        return 0;
    if (const auto fast = canonicalUtcMs(*text))
        return *fast;
    const double ms = parseServerTimestampMs(*text);
    // A result that is not finite must not be cast to an integer, which would be undefined.
    return std::isfinite(ms) ? qint64(ms) : 0;
}

// The latest of the group's last message, its creation, the private chat's last message and the
// local bumps of both, so activity in either conversation lifts the island.
qint64 activityTimeMs(const GroupSummary &group, const QHash<QString, qint64> &localBumps) {
    qint64 best = std::max(timestampMs(group.lastMessageAt), timestampMs(group.createdAt));
    best = std::max(best, localBumps.value(group.conversationId, 0));
    if (group.directAi) {
        best = std::max(best, timestampMs(group.directAi->lastMessageAt));
        best = std::max(best, localBumps.value(group.directAi->conversationId, 0));
    }
    return best;
}

// Returns positions in `groups`, not the groups: unpinned 0 at time 5, pinned 1 at time 1,
// archived 2 and unpinned 3 at time 9 give 1, 3, 0, 2.
QList<int> inboxOrder(const QList<GroupSummary> &groups, const QHash<QString, qint64> &localBumps,
                      const IsPinned &isPinned) {
    struct Key {
        int index;
        bool pinned;
        qint64 activity;
    };
    // Activity is computed once per group, so sorting does not parse timestamps in every
    // comparison.
    QList<Key> active;
    // Archived groups keep their incoming order at the end, whatever their pin or activity.
    QList<int> archived;
    active.reserve(groups.size());
    for (int i = 0; i < groups.size(); ++i) {
        const GroupSummary &g = groups[i];
        if (g.isArchived())
            archived.append(i);
        else
            active.append({i, isPinned && isPinned(g.conversationId), activityTimeMs(g, localBumps)});
    }
    // Stable, so groups with equal pin state and activity keep their incoming order.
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
    // 99 shows as "99", 100 as "99+".
    return {RowBadge::Kind::Count, unreadCount > 99 ? u"99+"_s : QString::number(unreadCount)};
}

qint64 computeTotalUnread(const QList<GroupSummary> &groups, qint64 companionUnread, qint64 nowMs) {
    // Negative counts are taken as 0 so that they cannot lower the sum.
    qint64 total = std::max<qint64>(0, companionUnread);
    for (const GroupSummary &g : groups) {
        if (!isConversationMuted(g.notificationSettings, nowMs))
            total += std::max<qint64>(0, g.unreadCount);
        // Muting covers the group only: a companion count of 2 and a muted group with 5 unread and
        // 3 private ones total 5.
        if (g.directAi)
            total += std::max<qint64>(0, g.directAi->unreadCount);
    }
    return total;
}

QString unreadBadgeLabel(qint64 count) {
    if (count <= 0)
        return {};
    // Above 99 this label is "...", unlike the "99+" of rowBadge().
    return count > 99 ? u"..."_s : QString::number(count);
}

// Muted and archived groups are included, so this can list conversations that computeTotalUnread()
// leaves out. A group's id comes before that of its private chat.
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
