/*
 * Checks the JSON payload that buildTrayPreview makes for the tray from the conversation list:
 * which conversations are listed, in what order, with which texts, and how many are left over.
 * Each test builds islands with the shared helpers, passes a fixed time and the English texts, and
 * compares the resulting items and labels. The second argument switches between showing and hiding
 * message details.
 */
#include "core/notify/tray_preview.h"
#include "notify_test_support.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// A fixed time, so results do not depend on when the tests run.
constexpr qint64 kNow = 1'700'000'000'000;

// The minute is padded to two digits, so at(3) is "2023-11-14T10:03:00Z" and the strings sort by
// time even as plain text.
QString at(int minute) {
    return u"2023-11-14T10:%1:00Z"_s.arg(minute, 2, 10, QLatin1Char('0'));
}

// Keeps the order of the payload, so comparing the result checks the sorting as well as the
// selection.
QStringList itemIds(const QJsonObject &payload) {
    QStringList ids;
    for (const auto &item : payload.value("items"_L1).toArray())
        ids << item.toObject().value("conversationId"_L1).toString();
    return ids;
}

TEST(TrayPreview, FiveNewestUnmutedConversationsAndHowManyMore) {
    QList<GroupSummary> groups;
    // The islands go in oldest first, so the expected newest-first order cannot come from the
    // input order. Of seven, g-6 to g-2 are listed and 7 - 5 = 2 remain, the number that replaces
    // {count} in the label.
    for (int i = 0; i < 7; ++i)
        groups << island({.id = QString::number(i), .unread = 1, .lastMessageAt = at(i)});
    const QJsonObject payload = buildTrayPreview(groups, false, kNow, englishTexts());
    EXPECT_EQ(itemIds(payload), (QStringList{u"g-6"_s, u"g-5"_s, u"g-4"_s, u"g-3"_s, u"g-2"_s}));
    EXPECT_EQ(payload.value("overflow"_L1).toInteger(), 2);
    EXPECT_EQ(payload.value("labels"_L1).toObject(),
              (QJsonObject{{u"ignoreAll"_s, u"Ignore all"_s}, {u"more"_s, u"2 more conversations with new messages"_s}}));
}

TEST(TrayPreview, MutedGroupsAreLeftOutTheirPrivateChatsAreNot) {
    // The muted group's 4 unread messages are ignored while its private chat with 2 is listed, and
    // the island with zero unread in both adds nothing. The photo island is at minute 2 and the
    // muted one at minute 1, so g-p comes before dm-m. An IMAGE preview is replaced by the
    // locale's text, and a missing private preview by the general new-message text.
    const QList<GroupSummary> groups = {
        island({.id = u"m"_s, .name = u"Muted"_s, .unread = 4, .level = u"NONE"_s, .dmUnread = 2,
                .dmPreview = std::nullopt, .lastMessageAt = at(1)}),
        island({.id = u"p"_s, .name = u"Photos"_s, .unread = 1, .preview = u"[image]"_s, .lastMessageAt = at(2),
                .previewType = u"IMAGE"_s}),
        island({.id = u"r"_s, .unread = 0, .dmUnread = 0}),
    };
    const QJsonObject payload = buildTrayPreview(groups, false, kNow, englishTexts());
    const QJsonArray items = payload.value("items"_L1).toArray();
    // Stops here on a wrong size, because the next checks index into the array.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toObject(), (QJsonObject{{u"conversationId"_s, u"g-p"_s},
                                                {u"conversationType"_s, u"GROUP"_s},
                                                {u"title"_s, u"Photos"_s},
                                                {u"preview"_s, u"[Photo]"_s},
                                                {u"unreadCount"_s, 1}}));
    // The private chat has no time of its own: the island's sorts it.
    EXPECT_EQ(items[1].toObject(), (QJsonObject{{u"conversationId"_s, u"dm-m"_s},
                                                {u"conversationType"_s, u"DIRECT_AI"_s},
                                                {u"title"_s, u"Private chat with Zuvo"_s},
                                                {u"preview"_s, u"You have a new message"_s},
                                                {u"unreadCount"_s, 2}}));
    EXPECT_EQ(payload.value("overflow"_L1).toInteger(), 0);
    EXPECT_EQ(payload.value("labels"_L1).toObject().value("more"_L1).toString(), QString());
}

TEST(TrayPreview, HiddenDetailsShowOnlyThatThereIsAMessage) {
    // The island has both an unread group and an unread private chat, so neither "Ava" nor either
    // preview may reach the payload.
    const QList<GroupSummary> groups = {island({.id = u"a"_s, .name = u"Ava"_s, .unread = 1, .dmUnread = 1})};
    for (const auto &item : buildTrayPreview(groups, true, kNow, englishTexts()).value("items"_L1).toArray()) {
        EXPECT_EQ(item.toObject().value("title"_L1).toString(), u"Plix"_s);
        EXPECT_EQ(item.toObject().value("preview"_L1).toString(), u"You have a new message"_s);
    }
}

} // namespace
