/*
 * Checks how rises in unread counts are found between two states of the conversation list, and
 * whether a found rise still holds when the list has changed again. The tests turn IslandSpec rows
 * into summaries, take a snapshot of the earlier list and collect the increases of the later one
 * against it. Groups are also subject to mutes, settings versions and pending baselines, while
 * private chats are not. The remaining tests cover the route an increase opens and the
 * conversations that went back to zero.
 */
#include "core/notify/unread_increases.h"
#include "notify_test_support.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Lies between the past and future mute times used below, so both sides of the mute check are
// reached whatever the real date is.
constexpr qint64 kNow = 1'700'000'000'000;

// Reduces the earlier list to its counts and returns the ids of what grew since, in the order they
// were collected. Without a baseline argument no conversation has one pending.
QStringList increasedIds(const QList<GroupSummary> &before, const QList<GroupSummary> &after,
                         const QHash<QString, qint64> &baseline = {}) {
    QStringList ids;
    for (const UnreadIncrease &increase : collectUnreadIncreases(after, snapshotUnread(before), baseline, kNow))
        ids << increase.conversationId;
    return ids;
}

// Each row gives the list before and after, the pending baselines and the conversations that
// should be reported. In the baseline row the group goes from 0 to 2 but is held back by its entry
// under "g-u", while the private chat of the same island, absent before and now at 1, is still
// reported.
TEST(UnreadIncreases, GroupsNeedToBeUnmutedAndSettledPrivateChatsOnlyToGrow) {
    struct Case {
        const char *name;
        QList<IslandSpec> before, after;
        QHash<QString, qint64> baseline;
        QStringList expected;
    };
    const QString future = u"2030-01-01T00:00:00Z"_s;
    const QString past = u"2020-01-01T00:00:00Z"_s;
    const QList<Case> cases = {
        {"a group grows", {{.id = u"a"_s, .unread = 1}}, {{.id = u"a"_s, .unread = 3}}, {}, {u"g-a"_s}},
        {"unchanged and lower counts", {{.id = u"a"_s, .unread = 3}, {.id = u"b"_s, .unread = 2}},
         {{.id = u"a"_s, .unread = 3}, {.id = u"b"_s, .unread = 0}}, {}, {}},
        {"a new island counts from 0", {}, {{.id = u"n"_s, .unread = 1, .dmUnread = 0}}, {}, {u"g-n"_s}},
        {"muted group, its private chat still counts",
         {{.id = u"m"_s, .level = u"NONE"_s, .dmUnread = 0}},
         {{.id = u"m"_s, .unread = 4, .level = u"NONE"_s, .dmUnread = 1}}, {}, {u"dm-m"_s}},
        {"muted until later", {{.id = u"s"_s}}, {{.id = u"s"_s, .unread = 1, .muteUntil = future}}, {}, {}},
        {"a mute that ran out", {{.id = u"s"_s}}, {{.id = u"s"_s, .unread = 1, .muteUntil = past}}, {},
         {u"g-s"_s}},
        {"a baseline is pending", {{.id = u"u"_s}}, {{.id = u"u"_s, .unread = 2, .dmUnread = 1}},
         {{u"g-u"_s, 3}}, {u"dm-u"_s}},
        {"two at once", {{.id = u"a"_s}, {.id = u"b"_s}},
         {{.id = u"a"_s, .unread = 1}, {.id = u"b"_s, .unread = 1}}, {}, {u"g-a"_s, u"g-b"_s}},
    };
    for (const Case &c : cases) {
        QList<GroupSummary> before, after;
        for (const auto &spec : c.before)
            before << island(spec);
        for (const auto &spec : c.after)
            after << island(spec);
        // The row's name is printed on failure, since the line number is the same for all rows.
        EXPECT_EQ(increasedIds(before, after, c.baseline), c.expected) << c.name;
    }
}

TEST(UnreadIncreases, AnIncreaseStandsWhileItsConversationShowsWhatItDid) {
    const QList<GroupSummary> then = {island({.id = u"a"_s, .unread = 2, .dmUnread = 1})};
    // With an empty snapshot both conversations count from 0, so the group's 2 and the private
    // chat's 1 are each an increase.
    const QList<UnreadIncrease> increases = collectUnreadIncreases(then, {}, {}, kNow);
    ASSERT_EQ(increases.size(), 2);
    // An island's group comes before its private chat. Both are references into the list above,
    // which has to stay alive and unchanged for the rest of the test.
    const UnreadIncrease &group = increases[0];
    const UnreadIncrease &dm = increases[1];
    EXPECT_TRUE(increaseStillStands(group, then, {}, kNow));
    EXPECT_TRUE(increaseStillStands(dm, then, {}, kNow));

    struct Case {
        const char *name;
        IslandSpec now;
        QHash<QString, qint64> baseline;
        bool groupStands, dmStands;
    };
    // Each row alters the island after the increases were taken. In "a newer message" the private
    // count is still 1, but its preview differs from the one recorded, and that alone ends the
    // increase. A mute, a new settings version or a pending baseline ends the group's increase and
    // leaves the private chat's standing.
    const QList<Case> cases = {
        {"read meanwhile", {.id = u"a"_s, .unread = 0, .dmUnread = 0}, {}, false, false},
        {"a newer message", {.id = u"a"_s, .unread = 3, .preview = u"newer"_s, .dmUnread = 1, .dmPreview = u"x"_s},
         {}, false, false},
        {"muted meanwhile", {.id = u"a"_s, .unread = 2, .level = u"NONE"_s, .dmUnread = 1}, {}, false, true},
        {"settings moved on", {.id = u"a"_s, .unread = 2, .settingsVersion = 2, .dmUnread = 1}, {}, false, true},
        {"baseline pending", {.id = u"a"_s, .unread = 2, .dmUnread = 1}, {{u"g-a"_s, 2}}, false, true},
    };
    for (const Case &c : cases) {
        const QList<GroupSummary> now = {island(c.now)};
        EXPECT_EQ(increaseStillStands(group, now, c.baseline, kNow), c.groupStands) << c.name;
        EXPECT_EQ(increaseStillStands(dm, now, c.baseline, kNow), c.dmStands) << c.name;
    }
    EXPECT_FALSE(increaseStillStands(group, {}, {}, kNow)) << "the island left the list";
}

TEST(UnreadIncreases, RoutesOpenTheConversationsScreen) {
    // The slash in the id becomes %2F, so the id stays one segment of the path.
    EXPECT_EQ(notificationRoutePath({u"g/1"_s, NotificationRouteKind::Group}), u"/chat/group/g%2F1"_s);
    EXPECT_EQ(notificationRoutePath({u"d1"_s, NotificationRouteKind::DirectAi}), u"/chat/dm/d1"_s);
    // The companion's path is fixed and does not contain the id.
    EXPECT_EQ(notificationRoutePath({u"c1"_s, NotificationRouteKind::Companion}), u"/chat/big-octopus"_s);
    // Index 1 is the private chat, which follows its group.
    EXPECT_EQ(collectUnreadIncreases({island({.id = u"a"_s, .unread = 1, .dmUnread = 1})}, {}, {}, kNow)[1].route(),
              (NotificationRoute{u"dm-a"_s, NotificationRouteKind::DirectAi}));
}

TEST(UnreadIncreases, ConversationsThatWereReadAreThoseBackToNothing) {
    // "a" fell from 2 to 0 and "gone" is missing from the later counts, which is treated as zero.
    // "b" rose, and "c" was already at 0, so there was nothing to read.
    const UnreadCounts before = {{u"a"_s, 2}, {u"b"_s, 1}, {u"c"_s, 0}, {u"gone"_s, 4}};
    const UnreadCounts after = {{u"a"_s, 0}, {u"b"_s, 3}, {u"c"_s, 0}};
    EXPECT_EQ(conversationsRead(before, after), (QStringList{u"a"_s, u"gone"_s}));
}

} // namespace
