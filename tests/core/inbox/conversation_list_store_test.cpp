/*
 * Checks the conversation list store and the Qt list model that shows it. The harness serves
 * h.cards as the service's list; load and syncLatest bring it into the store, which sorts the rows
 * and reports the differences to an observer as row operations, while applyIncomingMessage changes
 * a single row in place. The model tests read the same store through roles and count Qt signals,
 * to show that rows change without a reset. SetUp loads three cards first, so the tests start from
 * the order a, b, c and from one unread message.
 */
#include "core/inbox/inbox_list_model.h"
#include "core/inbox/inbox_row_observer.h"
#include "core/messages/message_schema.h"
#include "inbox_test_support.h"
#include "support/await.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Times of cards and messages are offsets from this fixed base in milliseconds, so a larger offset
// means a higher row.
constexpr qint64 kNow = 1'700'000'000'000;

// Writes down each operation as text when it begins, so a test can compare both the kinds and
// their order. The end calls leave no trace.
class RecordingObserver final : public InboxRowObserver {
public:
    QStringList ops;
    void beginInsertRows(int first, int last) override { ops << u"insert %1-%2"_s.arg(first).arg(last); }
    void endInsertRows() override {}
    void beginRemoveRows(int first, int last) override { ops << u"remove %1-%2"_s.arg(first).arg(last); }
    void endRemoveRows() override {}
    void beginMoveRow(int from, int to) override { ops << u"move %1>%2"_s.arg(from).arg(to); }
    void endMoveRow() override {}
    void rowChanged(int row) override { ops << u"change %1"_s.arg(row); }
};

class ConversationListStoreTest : public ::testing::Test {
protected:
    InboxHarness h;
    RecordingObserver observer;

    void SetUp() override {
        // The times put a first, b second and c third. The last sequence number of b is 9 and c
        // holds the only unread message; later tests build on both.
        h.cards = {islandCard({.spaceNo = u"a"_s, .lastMessageMs = kNow - 1'000, .lastSeq = 4}),
                   islandCard({.spaceNo = u"b"_s, .lastMessageMs = kNow - 2'000, .lastSeq = 9}),
                   islandCard({.spaceNo = u"c"_s, .lastMessageMs = kNow - 3'000, .directAiUnread = 1})};
        h.list->setObserver(&observer);
        await(h.list->load());
        ASSERT_EQ(h.list->status(), ConversationListStatus::Ready);
        // Loading reports rows too, so the log is emptied to leave only what a test causes itself.
        observer.ops.clear();
    }
};

TEST_F(ConversationListStoreTest, SyncSpeaksInRowOperationsAndKeepsUnchangedRows) {
    EXPECT_EQ(h.order(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // c gets a message (moves up and changes), b leaves, d arrives; a stays as it was.
    h.cards = {islandCard({.spaceNo = u"a"_s, .lastMessageMs = kNow - 1'000, .lastSeq = 4}),
               islandCard({.spaceNo = u"c"_s, .lastMessageMs = kNow, .unread = 1, .directAiUnread = 1}),
               islandCard({.spaceNo = u"d"_s, .lastMessageMs = kNow - 5'000})};
    EXPECT_TRUE(await(h.list->syncLatest()));
    EXPECT_EQ(h.order(), (QStringList{u"c"_s, u"a"_s, u"d"_s}));
    // Each index refers to the list as the earlier steps left it. From a, b, c, removing row 1
    // gives a, c; moving 1 to 0 gives c, a; row 0 then changes; and d goes in at row 2. Row a is
    // not mentioned because nothing in it changed.
    EXPECT_EQ(observer.ops, (QStringList{u"remove 1-1"_s, u"move 1>0"_s, u"change 0"_s, u"insert 2-2"_s}));

    observer.ops.clear();
    // The same cards again: the sync still succeeds, but it must not report a single row.
    EXPECT_TRUE(await(h.list->syncLatest()));
    EXPECT_TRUE(observer.ops.isEmpty());
}

TEST_F(ConversationListStoreTest, IncomingMessageUpdatesTheRowMovesItUpAndCountsOnce) {
    // Sequence number 10 follows the 9 that row b already has, so the first delivery counts as
    // new. The second carries the same number and must change neither the count nor the rows.
    const ImMessage record = readImMessage(textRecord(groupIdOf(u"b"_s), 10, kNow + 10, u"new!"_s));
    h.list->applyIncomingMessage(record, true);
    h.list->applyIncomingMessage(record, true); // the same event again
    EXPECT_EQ(h.order(), (QStringList{u"b"_s, u"a"_s, u"c"_s}));
    // Here the change comes before the move and so names the old row 1, whereas a sync moves the
    // row first.
    EXPECT_EQ(observer.ops, (QStringList{u"change 1"_s, u"move 1>0"_s}));
    const GroupSummary &b = h.list->entries()[0].group;
    EXPECT_EQ(b.unreadCount, 1);
    EXPECT_EQ(b.lastMessagePreview, u"new!"_s);
    EXPECT_EQ(b.lastMessageSeq, 10);
    // One for b and one for the direct chat of c, which was unread from the start.
    EXPECT_EQ(h.list->totalUnread(), 2);

    // Opening it from the list keeps the unread snapshot and zeroes the count.
    h.list->markConversationRead(groupIdOf(u"b"_s));
    // The snapshot still says 1 after the count is zeroed, and the remaining total of 1 belongs to
    // c.
    EXPECT_EQ(h.list->unreadSnapshot(groupIdOf(u"b"_s))->count, 1);
    EXPECT_EQ(h.list->totalUnread(), 1);
}

TEST_F(ConversationListStoreTest, ModelFollowsTheStoreWithoutResets) {
    InboxListModel model(*h.list, h.clock, {});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    ASSERT_EQ(model.rowCount(), 3);
    // The message goes to the direct chat of c, not to its group, and still lifts the whole row
    // from the bottom to the top.
    h.list->applyIncomingMessage(readImMessage(textRecord(dmIdOf(u"c"_s), 3, kNow + 10, u"psst"_s)), true);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(changes.count(), 1);
    const QModelIndex top = model.index(0);
    EXPECT_EQ(top.data(InboxListModel::SpaceNoRole).toString(), u"c"_s);
    // Text from other people is wrapped in U+2068 and U+2069, the Unicode marks that isolate a
    // run's direction from the text around it.
    EXPECT_EQ(top.data(InboxListModel::DirectAiPreviewRole).toString(), u"\u2068psst\u2069"_s);
    // One unread message from SetUp plus the one just applied.
    EXPECT_EQ(top.data(InboxListModel::DirectAiBadgeTextRole).toString(), u"2"_s);
    EXPECT_EQ(top.data(InboxListModel::DirectAiTitleRole).toString(), u"\u2068Octo\u2069"_s);
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.index(row).data(InboxListModel::SpaceNoRole).toString(), h.order()[row]);
}

TEST_F(ConversationListStoreTest, ADraftShowsInsteadOfTheLastMessageOnItsRowOnly) {
    QHash<QString, QString> drafts;
    InboxListModel model(*h.list, h.clock, {.translate = [](QStringView key) {
                                                return key == u"compose.draftPrefix" ? u"[Draft]"_s : key.toString();
                                            }});
    // The model asks this function for a draft by conversation id. The lambda refers to the local
    // map, which is declared before the model and so outlives it.
    model.setDraftSource([&](const QString &id) { return drafts.value(id); });
    const int row = int(h.order().indexOf(u"b"_s));
    const QString before = model.index(row).data(InboxListModel::PreviewRole).toString();
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    drafts.insert(groupIdOf(u"b"_s), u"line one\nline two"_s);
    // Changing the map tells the model nothing; this call is what makes it announce the row.
    model.draftChanged(groupIdOf(u"b"_s));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), row);
    // The line break in the draft becomes a space, and the isolating marks enclose the draft but
    // not the translated prefix.
    EXPECT_EQ(model.index(row).data(InboxListModel::PreviewRole).toString(), u"[Draft] \u2068line one line two\u2069"_s);
    drafts.remove(groupIdOf(u"b"_s));
    model.draftChanged(groupIdOf(u"b"_s));
    EXPECT_EQ(model.index(row).data(InboxListModel::PreviewRole).toString(), before);
}

// A row's preview shows a media label only for a message of that type; a text
// that reads like a placeholder shows as written.
TEST_F(ConversationListStoreTest, RowPreviewsFollowTheMessageType) {
    // Translated keys come out in angle brackets, so a label can be told from message text that
    // merely looks like one.
    InboxListModel model(*h.list, h.clock, {.translate = [](QStringView key) { return u"<"_s + key.toString() + u">"_s; }});
    struct Case {
        const char *type;
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {"TEXT", u"[image]"_s, u"[image]"_s},
        {"IMAGE", u"[image]"_s, u"<conversations.previewImage>"_s},
        {"VOICE", u"[voice]"_s, u"<conversations.previewVoice>"_s},
        {"TEXT", u"hello"_s, u"hello"_s},
        // One line shows every line of the text.
        {"TEXT", u"see you\nat five\r\n\nbring snacks"_s, u"see you at five bring snacks"_s},
    };
    // Raised before each use, so the first message is number 11, above the 9 that b starts with.
    // The number also feeds the time, which makes each message the newest and keeps b at row 0.
    qint64 seq = 10;
    for (const Case &c : cases) {
        ++seq;
        QJsonObject record = textRecord(groupIdOf(u"b"_s), seq, kNow + seq, c.text);
        record.insert(u"messageType"_s, QString::fromLatin1(c.type));
        // The image message gets a payload with an image address besides its type; the voice
        // message does without one.
        if (QLatin1StringView(c.type) == "IMAGE"_L1)
            record.insert(u"displayPayload"_s, QJsonObject{{u"image"_s, QJsonObject{{u"url"_s, u"https://x.test/a.png"_s}}}});
        h.list->applyIncomingMessage(readImMessage(record), false);
        EXPECT_EQ(model.index(0).data(InboxListModel::PreviewRole).toString(), u"\u2068"_s + c.shown + u"\u2069"_s)
            << c.type << " " << c.text.toStdString();
    }
    // The service's list says the type of the last message too.
    QJsonObject card = islandCard({.spaceNo = u"z"_s, .lastMessageMs = kNow + 100, .lastSeq = 3});
    // toObject returns a copy, so the edited group has to be put back into the card to take
    // effect.
    QJsonObject group = card.value("group"_L1).toObject();
    group.insert(u"lastMessagePreview"_s, u"[image]"_s);
    group.insert(u"lastMessageType"_s, u"IMAGE"_s);
    card.insert(u"group"_s, group);
    h.cards.append(card);
    // The new card is last in the served list but has the latest time: kNow + 100 against kNow +
    // 15 for the last message to b. It therefore lands at row 0.
    ASSERT_TRUE(await(h.list->syncLatest()));
    EXPECT_EQ(model.index(0).data(InboxListModel::PreviewRole).toString(), u"\u2068<conversations.previewImage>\u2069"_s);
}

TEST_F(ConversationListStoreTest, PeerTextsInTheModelCannotReorderTheirLine) {
    InboxListModel model(*h.list, h.clock, {});
    // An override that never ends, and a closing mark that would end the run early.
    h.list->applyIncomingMessage(
        readImMessage(textRecord(groupIdOf(u"b"_s), 10, kNow + 10, u"\u2069\u202egnp.exe"_s)), true);
    const QModelIndex top = model.index(0);
    // The closing mark sent by the peer is removed, so the last U+2069 is the model's own. The
    // override may stay, because closing the isolate also ends its effect.
    EXPECT_EQ(top.data(InboxListModel::PreviewRole).toString(), u"\u2068\u202egnp.exe\u2069"_s);
    const QString title = top.data(InboxListModel::TitleRole).toString();
    EXPECT_TRUE(title.startsWith(QChar(0x2068)) && title.endsWith(QChar(0x2069))) << title.toStdString();
}

// A new language re-labels the rows in place, naming only the roles whose
// texts changed, and a refresh that changes nothing says nothing.
TEST_F(ConversationListStoreTest, RefreshedTextsChangeOnlyTheirRoles) {
    QString language = u"en-US"_s;
    InboxRowTexts texts;
    // The translator refers to the variable, so its results change as soon as language is
    // assigned, but the model reports nothing until refreshTexts is called.
    texts.translate = [&language](QStringView key) { return language + u':' + key.toString(); };
    InboxListModel model(*h.list, h.clock, texts);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    language = u"ko-KR"_s;
    model.refreshTexts(language);
    ASSERT_EQ(changes.count(), 1);
    // One signal covers the whole range from row 0 to the last row, not one signal per row.
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changes[0][1].toModelIndex().row(), model.rowCount() - 1);
    const auto roles = changes[0][2].value<QList<int>>();
    EXPECT_TRUE(roles.contains(InboxListModel::DirectAiSubtitleRole));
    // These roles show names, ids and counts, which do not pass through the translator, so listing
    // them would make views redraw for nothing.
    for (int unchanged : {int(InboxListModel::TitleRole), int(InboxListModel::SpaceNoRole),
                          int(InboxListModel::BadgeTextRole), int(Qt::DisplayRole)})
        EXPECT_FALSE(roles.contains(unchanged)) << unchanged;
    EXPECT_EQ(model.index(2).data(InboxListModel::DirectAiSubtitleRole).toString(),
              u"ko-KR:"_s + InboxListModel::kIslandOctopusKey.toString());
    model.refreshTexts(language);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(resets.count(), 0);
}

// Day names follow the display language as it changes, not the one at start.
TEST_F(ConversationListStoreTest, TimeLabelsFollowTheLanguage) {
    // 86'400'000 milliseconds are 24 hours. The time is taken from the harness clock instead of
    // kNow because the model compares it with that same clock.
    h.cards = {islandCard({.spaceNo = u"a"_s, .lastMessageMs = h.clock.wallMs() - 86'400'000, .lastSeq = 4})};
    ASSERT_TRUE(await(h.list->syncLatest()));
    InboxListModel model(*h.list, h.clock, {});
    const std::pair<QString, QString> table[] = {
        {u"zh-CN"_s, u"昨天"_s}, {u"ko-KR"_s, u"어제"_s}, {u"en-US"_s, u"Yesterday"_s}};
    for (const auto &[language, yesterday] : table) {
        model.refreshTexts(language);
        const QString label = model.index(0).data(InboxListModel::TimeLabelRole).toString();
        // Only the start of the label is compared, which leaves room for text after the day name.
        // No translator is given, so the day name has to follow from the language passed to
        // refreshTexts.
        EXPECT_TRUE(label.startsWith(yesterday)) << language.toStdString() << ": " << label.toStdString();
    }
    // The launch settings may hide the row times, and show them again.
    for (const bool shown : {false, true}) {
        model.setShowTime(shown);
        EXPECT_EQ(model.index(0).data(InboxListModel::TimeLabelRole).toString().isEmpty(), !shown) << shown;
    }
}

// Once the service answers again, any list that arrives ends the error: the
// list's own sync, or a load started elsewhere (the island gate's retry).
TEST_F(ConversationListStoreTest, AListThatArrivesEndsTheErrorState) {
    struct Case {
        const char *name;
        std::function<void()> recover;
    };
    const Case cases[] = {
        {"a sync", [&] { EXPECT_TRUE(await(h.list->syncLatest())); }},
        {"the island gate's retry", [&] { await(h.groups->retry()); }},
    };
    for (const Case &c : cases) {
        // Both have to be cleared: with the groups still loaded, load would not need to ask the
        // service and the failure would not be seen.
        h.list->reset();
        h.groups->invalidate();
        // The working responder is kept so that it can be put back before the recovery runs;
        // otherwise the recovery would meet the same failure.
        const auto answer = h.transport.respond;
        h.transport.respond = [](const TransportRequest &) { return failData(503, 503); };
        await(h.list->load());
        ASSERT_EQ(h.list->status(), ConversationListStatus::Error) << c.name;
        h.transport.respond = answer;
        c.recover();
        // In the second case nobody calls the list itself: the retry runs on h.groups, and the
        // list must still become ready with its three rows.
        EXPECT_EQ(h.list->status(), ConversationListStatus::Ready) << c.name;
        EXPECT_EQ(h.list->entries().size(), 3) << c.name;
    }
}

TEST_F(ConversationListStoreTest, ResultsAfterAResetAreDroppedAndAFailedLoadShowsItsError) {
    // Without a responder, requests wait in pending until the test resolves them, which lets the
    // reset fall between the request and its answer.
    h.transport.respond = nullptr;
    auto sync = h.list->syncLatest();
    h.list->reset();
    ASSERT_TRUE(waitUntil([&] { return !h.transport.pending.isEmpty(); }));
    h.transport.pending.last()->reply.resolve(okData(h.cards));
    // The answer is valid, but it belongs to the time before the reset, so the sync reports false
    // and the list stays empty.
    EXPECT_FALSE(await(std::move(sync)));
    EXPECT_TRUE(h.list->entries().isEmpty());

    h.groups->invalidate(); // nothing loaded: load must ask the service
    h.transport.respond = [](const TransportRequest &) { return failData(500, 500); };
    await(h.list->load());
    EXPECT_TRUE(h.groups->error());
    EXPECT_EQ(h.list->status(), ConversationListStatus::Error);
    EXPECT_FALSE(h.list->errorText().isEmpty());
}

} // namespace
