/*
 * Checks the rules that turn service cards into inbox rows: order, unread counts, notification
 * settings, member lists and time labels. Most inputs start as a CardSpec, become a card and pass
 * through the real projection, so the order and unread tests depend on that step too. The current
 * time is handed in as an argument where a rule needs it, so no clock has to be set up or
 * advanced. The tests share only constants and small builders, and can run in any order.
 */
#include "core/inbox/group_summary.h"
#include "core/inbox/inbox_rules.h"
#include "core/messages/time_labels.h"
#include "core/env/server_timestamp.h"
#include "inbox_test_support.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kNow = 1'700'000'000'000;

// Dereferencing is valid because islandCard puts in a group with a conversation id. A card without
// a group projects to nullopt and must not go through here.
GroupSummary summaryOf(const CardSpec &spec) {
    return *projectGroupSummary(islandCard(spec));
}

// inboxOrder returns positions in the given list, which are mapped back to space numbers for
// readable failures. Pins and bumps are keyed by the group's conversation id, not by the space
// number.
QStringList ordered(const QList<GroupSummary> &groups, const QHash<QString, qint64> &bumps, const QSet<QString> &pins) {
    QStringList out;
    for (int i : inboxOrder(groups, bumps, [&](const QString &id) { return pins.contains(id); }))
        out.append(groups[i].spaceNo);
    return out;
}

// Only the level, the version and the end of a snooze vary; canUpdate stays true so that it cannot
// cause a difference in comparisons.
ConversationNotificationSettings settings(QString level, qint64 version, std::optional<QString> muteUntil = {}) {
    return {.level = std::move(level), .muteUntil = std::move(muteUntil), .version = version, .canUpdate = true};
}

TEST(InboxOrder, PinsFirstThenActivityTiesKeepServerOrderArchivedLast) {
    // An island ranks by the later of its group and private chat: dmNewest has a group message 80
    // seconds old but a private one 1 second old, so it passes tieA and tieB. The two ties share a
    // time and keep their list order.
    const QList<GroupSummary> groups = {
        summaryOf({.spaceNo = u"old"_s, .lastMessageMs = kNow - 50'000}),
        summaryOf({.spaceNo = u"tieA"_s, .lastMessageMs = kNow - 10'000}),
        summaryOf({.spaceNo = u"arch1"_s, .lastMessageMs = kNow, .archived = true}),
        summaryOf({.spaceNo = u"tieB"_s, .lastMessageMs = kNow - 10'000}),
        summaryOf({.spaceNo = u"pinnedOld"_s, .lastMessageMs = kNow - 90'000}),
        summaryOf({.spaceNo = u"dmNewest"_s, .lastMessageMs = kNow - 80'000, .directAiUnread = 0,
                   .directAiLastMs = kNow - 1'000}),
        summaryOf({.spaceNo = u"arch0"_s, .lastMessageMs = kNow, .archived = true}),
    };
    // arch0 is pinned and archived. It still comes last, behind arch1 with the same time, so a pin
    // lifts nothing among archived islands.
    const QSet<QString> pins = {groupIdOf(u"pinnedOld"_s), groupIdOf(u"arch0"_s)};
    EXPECT_EQ(ordered(groups, {}, pins),
              (QStringList{u"pinnedOld"_s, u"dmNewest"_s, u"tieA"_s, u"tieB"_s, u"old"_s, u"arch1"_s, u"arch0"_s}));

    // A local send lifts an island above one whose server time is newer.
    const QHash<QString, qint64> bumps = {{groupIdOf(u"old"_s), kNow + 5}};
    // The bump puts old at kNow + 5, past dmNewest at kNow - 1'000, but a pinned island stays
    // above it however old its activity is.
    EXPECT_EQ(ordered(groups, bumps, pins).mid(0, 3), (QStringList{u"pinnedOld"_s, u"old"_s, u"dmNewest"_s}));
}

TEST(InboxUnread, MutedGroupCountsNothingButItsPrivateChatAndTheCompanionCount) {
    const QList<GroupSummary> groups = {
        summaryOf({.spaceNo = u"muted"_s, .unread = 5, .level = u"NONE"_s, .directAiUnread = 2}),
        summaryOf({.spaceNo = u"snoozed"_s, .unread = 4, .directAiUnread = -1}),
        summaryOf({.spaceNo = u"open"_s, .unread = 3, .directAiUnread = 1}),
    };
    // The snooze goes on a copy, so the original list keeps its settings for the id check at the
    // end.
    QList<GroupSummary> withSnooze = groups;
    withSnooze[1].notificationSettings = settings(u"ALL"_s, 2, isoAt(kNow + 60'000));
    // The muted group's 5 and the snoozed group's 4 are left out. What remains is the muted
    // island's private 2, the open island's 3 and 1, and the companion's 7, which makes 13.
    EXPECT_EQ(computeTotalUnread(withSnooze, 7, kNow), 2 + 3 + 1 + 7);
    // Once the snooze has passed the group counts again.
    EXPECT_EQ(computeTotalUnread(withSnooze, 7, kNow + 61'000), 2 + 4 + 3 + 1 + 7);
    // A muted row with unread messages shows a dot in place of the number.
    EXPECT_EQ(rowBadge(5, true).kind, RowBadge::Kind::Dot);
    // Muting affects the total but not this list: the muted group's id is still collected. The
    // snoozed island adds one id because its spec of -1 gives it no private chat.
    EXPECT_EQ(collectUnreadConversationIds(groups),
              (QStringList{groupIdOf(u"muted"_s), dmIdOf(u"muted"_s), groupIdOf(u"snoozed"_s),
                           groupIdOf(u"open"_s), dmIdOf(u"open"_s)}));
}

TEST(InboxUnread, BadgeLabels) {
    // 99 is the last count shown as a number. From 100 the two labels part ways, "99+" on a row
    // and "..." for the total, while zero and negative counts give empty text.
    const struct {
        qint64 count;
        QString row, total;
    } cases[] = {{-1, u""_s, u""_s}, {0, u""_s, u""_s}, {1, u"1"_s, u"1"_s}, {99, u"99"_s, u"99"_s},
                 {100, u"99+"_s, u"..."_s}};
    for (const auto &c : cases) {
        EXPECT_EQ(rowBadge(c.count, false).text, c.row) << c.count;
        EXPECT_EQ(unreadBadgeLabel(c.count), c.total) << c.count;
    }
}

TEST(NotificationSettings, MergeKeepsOnlyAStrictlyNewerKnownVersion) {
    // Version 5 is the pivot: an incoming 4 loses to it, and an incoming 5 replaces it, so a tie
    // goes to the incoming settings. An absent side yields to the present one.
    const auto known = settings(u"NONE"_s, 5);
    EXPECT_EQ(mergeConversationNotificationSettings(known, std::nullopt), known);
    EXPECT_EQ(mergeConversationNotificationSettings(known, settings(u"ALL"_s, 4)), known);
    EXPECT_EQ(mergeConversationNotificationSettings(known, settings(u"ALL"_s, 5)), settings(u"ALL"_s, 5));
    EXPECT_EQ(mergeConversationNotificationSettings(std::nullopt, settings(u"ALL"_s, 0)), settings(u"ALL"_s, 0));
    // CUSTOM counts as muted. A snooze end that cannot be parsed does not mute, and neither do
    // absent settings.
    EXPECT_TRUE(isConversationMuted(settings(u"CUSTOM"_s, 1), kNow));
    EXPECT_FALSE(isConversationMuted(settings(u"ALL"_s, 1, u"not a time"_s), kNow));
    EXPECT_FALSE(isConversationMuted(std::nullopt, kNow));
}

TEST(GroupSummaryProjection, MembersPendingSeatAndCardsWithoutGroup) {
    QJsonObject card = islandCard({.spaceNo = u"s1"_s});
    // The claimed partner sits between two unclaimed seats, to show that seats are skipped rather
    // than numbered.
    card.insert(u"partners"_s,
                QJsonArray{QJsonObject{{u"personNo"_s, u"seat"_s}, {u"avatarId"_s, u"a-empty"_s}, {u"claimed"_s, false}},
                           QJsonObject{{u"personNo"_s, u"p2"_s}, {u"nickname"_s, u"Bo"_s}, {u"claimed"_s, true}},
                           QJsonObject{{u"personNo"_s, u"seat2"_s}, {u"avatarId"_s, u"a-2"_s}, {u"claimed"_s, false}}});
    const GroupSummary s = *projectGroupSummary(card);
    QStringList ids;
    for (const auto &m : s.members)
        ids.append(m.participantId);
    // p2 is second in the array but becomes partner-0, because the index counts claimed partners
    // only. The user comes first and the AI last.
    EXPECT_EQ(ids, (QStringList{u"s1:self"_s, u"s1:partner-0"_s, u"s1:ai"_s}));
    EXPECT_EQ(s.members[1].displayName, u"Bo"_s);
    EXPECT_EQ(s.members[2].participantType, u"AI_AGENT"_s);
    // With two unclaimed seats, the first one's avatar is taken.
    EXPECT_EQ(s.pendingPartnerAvatar, u"a-empty"_s);
    EXPECT_FALSE(s.remote);

    card.remove(u"group"_s);
    card.insert(u"directAi"_s, QJsonObject{{u"conversationId"_s, u"d"_s}});
    // A missing group is an ordinary case and gives no summary, even when a private chat is there.
    // A group without its conversation id is malformed and throws instead.
    EXPECT_EQ(projectGroupSummary(card), std::nullopt);
    card.insert(u"group"_s, QJsonObject{{u"title"_s, u"no id"_s}});
    EXPECT_THROW(projectGroupSummary(card), ValidationError);
}

TEST(MessageTime, FormsByDistanceAndLocale) {
    const QTimeZone utc = QTimeZone::utc();
    // Labels go by calendar day, not by elapsed hours: 23:59 on the 14th is only about 12 hours
    // before this noon and already reads as yesterday.
    const qint64 now = QDateTime(QDate(2024, 3, 15), QTime(12, 0), utc).toMSecsSinceEpoch(); // a Friday
    const auto at = [&](int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min), utc).toMSecsSinceEpoch();
    };
    // Five days back gives a weekday, seven days back a date, and another year adds the year. The
    // last row lies in the future and gets a plain date, not a weekday.
    const struct {
        qint64 date;
        QString en, ko, zh;
    } cases[] = {
        {at(2024, 3, 15, 8, 5), u"08:05"_s, u"08:05"_s, u"08:05"_s},
        {at(2024, 3, 14, 23, 59), u"Yesterday 23:59"_s, u"어제 23:59"_s, u"昨天 23:59"_s},
        {at(2024, 3, 10, 9, 0), u"Sunday 09:00"_s, u"일요일 09:00"_s, u"星期日 09:00"_s},
        {at(2024, 3, 8, 9, 0), u"Mar 8 09:00"_s, u"3월 8일 09:00"_s, u"3月8日 09:00"_s},
        {at(2023, 12, 31, 18, 30), u"Dec 31, 2023 18:30"_s, u"2023년 12월 31일 18:30"_s, u"2023年12月31日 18:30"_s},
        {at(2024, 3, 16, 9, 0), u"Mar 16 09:00"_s, u"3월 16일 09:00"_s, u"3月16日 09:00"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(formatMessageTime(c.date, now, u"en-US", utc), c.en);
        EXPECT_EQ(formatMessageTime(c.date, now, u"ko-KR", utc), c.ko);
        EXPECT_EQ(formatMessageTime(c.date, now, u"zh-CN", utc), c.zh);
    }
}

TEST(MessageTime, OneFormatterFollowsTheZoneAcrossItsTransitions) {
    const QTimeZone zone("Europe/Berlin");
    // Systems without zone data cannot build this zone, so the test is skipped rather than failed.
    if (!zone.isValid())
        GTEST_SKIP() << "no time zone data";
    const auto utc = [](int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc()).toMSecsSinceEpoch();
    };
    // Summer time starts 2024-03-31 01:00 UTC and ends 2024-10-27 01:00 UTC.
    for (const qint64 now : {utc(2024, 3, 31, 12, 0), utc(2024, 10, 27, 12, 0)}) {
        QList<qint64> dates;
        // Fourteen hours in steps of 20 minutes give 43 times on both sides of the transition. In
        // spring they start at 23:00 local time on the day before, so the run crosses midnight as
        // well.
        for (qint64 at = now - 14 * 3'600'000; at <= now; at += 20 * 60'000)
            dates.append(at);
        // Forward, then backward, then jumping across the transition.
        QList<qint64> order = dates;
        order.append(QList<qint64>(dates.crbegin(), dates.crend()));
        // Even positions take a time from the far end and odd ones their own: 42, 1, 40, 3 and so
        // on. Neighbours thus often lie on opposite sides of the transition.
        for (int i = 0; i < dates.size(); ++i)
            order.append(dates[i % 2 ? i : dates.size() - 1 - i]);
        // Created once for the whole sequence on purpose: an offset kept from one time and wrongly
        // used for the next would show up as a wrong label.
        MessageTimeFormatter formatter(now, u"en-US", zone);
        const QDate today = QDateTime::fromMSecsSinceEpoch(now, zone).date();
        for (const qint64 at : order) {
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(at, zone);
            // The expected text comes from Qt's own conversion for each time. Today and yesterday
            // suffice, since no time is more than 14 hours back.
            const QString expected = (local.date() == today ? QString() : u"Yesterday "_s) + local.toString(u"HH:mm"_s);
            EXPECT_EQ(formatter.format(at), expected) << at;
        }
    }
}

// The texts mix valid times with near misses: a 29 February in a common year, hour 24, month 13,
// an offset, a space for the T and a letter in the hour. The test demands agreement between the
// two readers, not a particular value.
TEST(InboxTimes, TheServiceFormReadsAsTheGeneralParserReadsIt) {
    for (const QString &text : {u"2026-03-04T10:05:00.123Z"_s, u"1970-01-01T00:00:00.000Z"_s,
                                u"2024-02-29T23:59:59.999Z"_s, u"2023-02-29T10:00:00.000Z"_s,
                                u"2026-03-04T24:00:00.000Z"_s, u"2026-13-04T10:05:00.123Z"_s,
                                u"2026-03-04T10:05:00.123+02:00"_s, u"2026-03-04 10:05:00.123Z"_s,
                                u"2026-03-04T1a:05:00.123Z"_s}) {
        const double general = parseServerTimestampMs(text);
        // An unreadable text must come out as 0. The 1970 text gives 0 as well, so that result
        // alone does not tell the epoch from a failed read.
        EXPECT_EQ(timestampMs(text), std::isfinite(general) ? qint64(general) : 0) << qPrintable(text);
    }
}

} // namespace
