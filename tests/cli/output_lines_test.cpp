// What the tool prints for islands and realtime events, and how text from the
// service is kept from acting on the terminal.
#include "cli/cli_output.h"
#include "cli/island_rows.h"
#include "cli/watch_lines.h"
#include "core/inbox/conversation_list_store.h"
#include "core/im/im_outbox_event.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix::cli {
namespace {

TEST(TerminalSafeTest, ControlCharactersCannotReachTheTerminal) {
    const QString replacement(QChar::ReplacementCharacter);
    EXPECT_EQ(terminalSafe(u"Ava & Ben"_s), u"Ava & Ben"_s);
    // ESC and BEL each become one replacement character; the text between them stays, since
    // without its control characters it is just printed.
    EXPECT_EQ(terminalSafe(u"\x1b]0;owned\x07title"_s), replacement + u"]0;owned"_s + replacement + u"title"_s);
    EXPECT_EQ(terminalSafe(u"a\nb\tc\r"_s), u"a"_s + replacement + u"b"_s + replacement + u"c"_s + replacement);
    // U+009B alone does what ESC `[` does in terminals that accept 8-bit controls, so filtering
    // ESC is not enough.
    EXPECT_EQ(terminalSafe(QString(QChar(0x9b)) + u"2J"_s), replacement + u"2J"_s);
    EXPECT_EQ(terminalSafe(u"é 島 🐙"_s), u"é 島 🐙"_s);
    // Text that reorders, hides or breaks what is around it.
    const char16_t spoofing[] = {0x202e, 0x202d, 0x2066, 0x2069, 0x200f, 0x061c, 0x200b, 0x200d, 0x2060,
                                 0xfeff, 0x2028, 0x2029, 0x00ad, 0x0085};
    // Direction overrides and marks, zero-width characters, line and paragraph separators, the
    // soft hyphen and next line: each has to give exactly one replacement, with `a` and `b`
    // untouched.
    for (const char16_t c : spoofing) {
        EXPECT_EQ(terminalSafe(u"a"_s + QChar(c) + u"b"_s), u"a"_s + replacement + u"b"_s)
            << "U+" << QString::number(c, 16).toStdString();
    }
    // U+E0041 takes two UTF-16 units yet gives one replacement, so the filter must work by code
    // point and not by unit; the 🐙 above, also a pair, has to survive.
    EXPECT_EQ(terminalSafe(u"tag"_s + QString::fromUcs4(U"\U000E0041") + u"!"_s), u"tag"_s + replacement + u"!"_s);
    // Half of a surrogate pair has no valid UTF-8 form, so it is replaced as well.
    EXPECT_EQ(terminalSafe(u"lone "_s + QChar(0xd800) + u"x"_s), u"lone "_s + replacement + u"x"_s);
}

// Here the characters are escaped, not replaced, so that a program reading the JSON gets the exact
// original while a terminal showing it sees only ASCII escapes in their place.
TEST(TerminalSafeTest, JsonEscapesWhatATerminalWouldActOn) {
    const QJsonObject value{{u"title"_s, u"a\u0085b\u202ec\u2028d\u200be\u001b[31mf é 🐙"_s},
                            {u"tag"_s, QString::fromUcs4(U"\U000E0041")}};
    const QByteArray json = jsonSafe(QJsonDocument(value).toJson(QJsonDocument::Compact));
    for (const char *raw : {"\u0085", "\u202e", "\u2028", "\u200b", "\u001b"})
        EXPECT_FALSE(json.contains(QString::fromUtf8(raw).toUtf8())) << raw;
    EXPECT_TRUE(json.contains(R"(a\u0085b\u202ec\u2028d\u200be\u001b[31mf é 🐙)")) << json.toStdString();
    EXPECT_TRUE(json.contains(R"(\udb40\udc41)")) << json.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(json).object(), value);
}

// Baseline for the island tests: 3 unread, a preview and no pinned, muted or archived mark. The
// preview `[image]` is the stored placeholder that both output forms show as `[Photo]`.
InboxEntry entry() {
    InboxEntry e;
    e.group.spaceNo = u"s1"_s;
    e.group.conversationId = u"c1"_s;
    e.group.displayName = u"Ava & Ben"_s;
    e.group.unreadCount = 3;
    e.group.lastMessagePreview = u"[image]"_s;
    e.group.lastMessageAt = u"2026-01-02T03:04:05.000Z"_s;
    return e;
}

TEST(IslandRowsTest, JsonCarriesTheListFieldsWithPlaceholdersLabelled) {
    InboxEntry e = entry();
    e.pinned = true;
    // A count below zero comes out as 0, and the preview and time left unset here come out as null
    // with their keys kept.
    e.group.directAi = DirectAiSummary{.conversationId = u"c2"_s, .unreadCount = -4};
    const QJsonObject json = islandJson(e, 0);
    EXPECT_EQ(json, (QJsonObject{{u"spaceNo"_s, u"s1"_s},
                                 {u"title"_s, u"Ava & Ben"_s},
                                 {u"conversationId"_s, u"c1"_s},
                                 {u"unreadCount"_s, 3},
                                 {u"preview"_s, u"[Photo]"_s},
                                 {u"lastMessageAt"_s, u"2026-01-02T03:04:05.000Z"_s},
                                 {u"pinned"_s, true},
                                 {u"muted"_s, false},
                                 {u"archived"_s, false},
                                 {u"directAi"_s, QJsonObject{{u"conversationId"_s, u"c2"_s},
                                                             {u"unreadCount"_s, 0},
                                                             {u"preview"_s, QJsonValue::Null},
                                                             {u"lastMessageAt"_s, QJsonValue::Null}}}}));
}

TEST(IslandRowsTest, TextLineShowsTagsOnlyWhenTheyApply) {
    const qint64 now = 1'000'000;
    const struct {
        std::function<void(InboxEntry &)> change;
        QString text;
    } cases[] = {
        {[](InboxEntry &) {}, u"s1  Ava & Ben  [3 unread]  — [Photo]"_s},
        {[](InboxEntry &e) { e.group.unreadCount = 0; e.group.lastMessagePreview.reset(); }, u"s1  Ava & Ben"_s},
        {[](InboxEntry &e) { e.group.displayName.clear(); e.group.unreadCount = 0; },
         u"s1  (untitled)  — [Photo]"_s},
        {[](InboxEntry &e) {
             // Level `NONE` alone makes the island muted. The tags share one bracket in a set
             // order: pinned, muted, then the unread count.
             e.pinned = true;
             e.group.notificationSettings = ConversationNotificationSettings{.level = u"NONE"_s};
         },
         u"s1  Ava & Ben  [pinned, muted, 3 unread]  — [Photo]"_s},
        {[](InboxEntry &e) { e.group.archived = true; e.group.unreadCount = 0; },
         u"s1  Ava & Ben  [archived]  — [Photo]"_s},
    };
    for (const auto &c : cases) {
        InboxEntry e = entry();
        c.change(e);
        EXPECT_EQ(islandText(e, now), c.text);
    }
}

// Goes through the real reader, so the lines are tested on events as they are parsed. The default
// payload has no message.
ImOutboxEvent outboxEvent(const QJsonObject &payload = {}) {
    return readImOutboxEvent(
        QJsonObject{{u"eventType"_s, u"MESSAGE_ACCEPTED"_s}, {u"conversationId"_s, u"c1"_s}, {u"payload"_s, payload}});
}

QJsonObject textMessage(const QString &text) {
    return {{u"messageId"_s, u"m1"_s},
            {u"conversationId"_s, u"c1"_s},
            {u"conversationSeq"_s, 7},
            {u"messageType"_s, u"TEXT"_s},
            {u"currentVersion"_s, 1},
            {u"displayStatus"_s, u"NORMAL"_s},
            {u"displayPayload"_s, QJsonObject{{u"text"_s, text}}},
            {u"displayTextPreview"_s, text},
            {u"reactions"_s, QJsonArray()}};
}

TEST(WatchLinesTest, MessageTextsOnlyWhenAskedAndAlwaysOnOneLine) {
    const ImOutboxEvent event = outboxEvent({{u"message"_s, textMessage(u"line one\nline \"two\"\u202e"_s)}});
    const WatchLine hidden = outboxLine(event, false);
    EXPECT_EQ(hidden.text, u"im.outbox MESSAGE_ACCEPTED c1"_s);
    EXPECT_FALSE(hidden.json.contains(u"text"_s));

    const WatchLine shown = outboxLine(event, true);
    // The text is quoted and escaped as in JSON, so the line break and U+202E cannot split or
    // reorder the line; the object's `text` below keeps the original characters.
    EXPECT_EQ(shown.text, uR"(im.outbox MESSAGE_ACCEPTED c1 "line one\nline \"two\"\u202e")"_s);
    EXPECT_EQ(shown.json[u"text"_s], u"line one\nline \"two\"\u202e"_s);

    // No message, or one that does not read: no text, and no failure.
    EXPECT_EQ(outboxLine(outboxEvent(), true).text, u"im.outbox MESSAGE_ACCEPTED c1"_s);
    // Here `message` is a string where an object is expected.
    EXPECT_EQ(outboxLine(outboxEvent({{u"message"_s, u"oops"_s}}), true).text, u"im.outbox MESSAGE_ACCEPTED c1"_s);
}

TEST(WatchLinesTest, OtherEventsAndStatusesNameWhatHappened) {
    EXPECT_EQ(eventLine(u"reminder.updated"_s, QJsonObject{{u"conversationId"_s, u"c9"_s}}).text,
              u"reminder.updated c9"_s);
    EXPECT_EQ(eventLine(u"friend.request.updated"_s).json,
              (QJsonObject{{u"kind"_s, u"event"_s}, {u"event"_s, u"friend.request.updated"_s}}));
    // A number is not accepted as a conversation id: the id is left out, not printed as 5.
    EXPECT_EQ(eventLine(u"card.changed"_s, QJsonObject{{u"conversationId"_s, 5}}).text, u"card.changed"_s);
    EXPECT_EQ(statusLine(RealtimeStatus::Ready).text, u"status ready"_s);
    EXPECT_EQ(statusLine(RealtimeStatus::Stale).json,
              (QJsonObject{{u"kind"_s, u"status"_s}, {u"status"_s, u"stale"_s}}));
}

} // namespace
} // namespace plix::cli
