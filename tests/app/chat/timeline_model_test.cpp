// The chat's row model: which row each record becomes, time labels, the
// user's unsent messages after the records, and changes applied as the row
// operations they amount to (never a reset).
#include "app/features/chat/timeline_model.h"
#include "core/chat/conversation_store.h"
#include "core/chat/pending_messages.h"

#include "../../core/chat/timeline_test_support.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix::app {
namespace {

using test::textRecord;

const QString kId = u"c-1"_s;
// Milliseconds since the epoch. Times in these tests are written as offsets from this fixed
// instant, so the gaps between records are exact and do not depend on the clock.
constexpr qint64 kStart = 1'700'000'000'000;

// Keeps the milliseconds, because some cases turn on a gap that is a single millisecond too long.
QString at(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// The message id depends on seq and not on the time, which is why tests below can write
// recordAt(12, 0).messageId to get the id of a record made with another time.
ImMessage recordAt(qint64 seq, qint64 ms, const QString &sender = u"p-them"_s) {
    ImMessage record = textRecord(kId, seq, sender);
    record.serverReceivedAt = at(ms);
    return record;
}

// translate() returns the key in angle brackets, so a test can see which key was asked for without
// any language loaded. The clock stands still one hour after kStart, which keeps time texts the
// same on every run.
TimelineModel::Texts texts() {
    return {.translate = [](QStringView key) { return u"<"_s + key.toString() + u">"_s; },
            .locale = u"en-US"_s,
            .nowMs = [] { return kStart + 3'600'000; }};
}

// The list is set by hand and returned for whatever conversation is asked. Changing it tells
// nobody, so a test has to emit pendingChanged itself.
class FakePending final : public PendingMessagesSource {
public:
    QList<PendingMessage> items;
    QList<PendingMessage> pending(const QString &) const override { return items; }
};

struct Fixture {
    ConversationStore store;
    FakePending pending;
    // p-me is given as the user's own participant, which decides what counts as theirs. The other
    // three cover a person, an agent and the system, each of which the model treats differently.
    Fixture() {
        store.seedParticipants(kId, u"p-me"_s,
                               {{.participantId = u"p-me"_s, .participantType = u"USER"_s, .displayName = u"Ava"_s},
                                {.participantId = u"p-them"_s, .participantType = u"USER"_s, .displayName = u"Ben"_s},
                                {.participantId = u"p-agent"_s, .participantType = u"AI_AGENT"_s,
                                 .displayName = u"Pearl"_s},
                                {.participantId = u"p-system"_s, .participantType = u"SYSTEM"_s}});
    }
    // Row 0 is the newest, at the bottom of the view. Walking from the last row back to 0 gives
    // the kinds in the order they were said, which is how the expected lists are written.
    QStringList kinds(const TimelineModel &model) const {
        QStringList out;
        for (int i = model.rowCount() - 1; i >= 0; --i)
            out << model.data(model.index(i), TimelineModel::KindRole).toString();
        return out;
    }
};

// Ten records go in and nine rows come out: one time label and eight messages. The SYSTEM_EVENT
// and the agent's "[skip]" get no row at all, while the unknown type POLL becomes "unsupported"
// instead of vanishing.
TEST(TimelineModel, EachRecordBecomesTheRowOfItsKind) {
    Fixture f;
    QList<ImMessage> records;
    qint64 seq = 0;
    // Works on a copy and overwrites sequence, id and time, so the 0 passed to textRecord does not
    // matter. Records stand one second apart, too close for a second time label.
    const auto add = [&](ImMessage record) {
        record.conversationSeq = ++seq;
        record.messageId = u"m"_s + QString::number(seq);
        record.serverReceivedAt = at(kStart + seq * 1000);
        records << record;
    };
    add(textRecord(kId, 0, u"p-them"_s, u"plain <b>words</b>"_s));
    ImMessage markdown = textRecord(kId, 0, u"p-them"_s, u"**bold** <script>"_s);
    markdown.displayPayload->insert(u"format"_s, u"MARKDOWN"_s);
    add(markdown);
    ImMessage image = textRecord(kId, 0);
    image.messageType = u"IMAGE"_s;
    image.payloadImage = ImImage{.mediaId = u"media-1"_s, .state = ImageState::Pending, .mediaRevision = 0};
    image.displayPayload = QJsonObject{{u"image"_s, QJsonObject{{u"mediaId"_s, u"media-1"_s}, {u"state"_s, u"pending"_s},
                                                                {u"mediaRevision"_s, 0}}}};
    add(image);
    ImMessage voice = textRecord(kId, 0);
    voice.messageType = u"VOICE"_s;
    voice.displayPayload = QJsonObject{
        {u"audio"_s, QJsonObject{{u"url"_s, u"https://x.test/a.ogg"_s}, {u"durationMs"_s, 3000}}}};
    add(voice);
    ImMessage card = textRecord(kId, 0);
    card.messageType = u"CARD"_s;
    // No card source is passed to the model in this test, so the row falls back on this text.
    card.displayPayload = QJsonObject{{u"schema"_s, u"plix.card.message.v1"_s}, {u"fallbackText"_s, u"Join us"_s}};
    add(card);
    ImMessage recalled = textRecord(kId, 0, u"p-me"_s);
    recalled.displayStatus = DisplayStatus::Recalled;
    add(recalled);
    // An ordinary text, yet its sender is the system participant, and that alone makes it a
    // "system" row.
    add(textRecord(kId, 0, u"p-system"_s, u"Ben planted an oyster"_s));
    ImMessage event = textRecord(kId, 0);
    event.messageType = u"SYSTEM_EVENT"_s;
    add(event);
    add(textRecord(kId, 0, u"p-agent"_s, u"  [skip] "_s));
    ImMessage other = textRecord(kId, 0);
    other.messageType = u"POLL"_s;
    add(other);
    f.store.seed(kId, records, false);

    TimelineModel model(kId, f.store, texts());
    EXPECT_EQ(f.kinds(model), (QStringList{u"timeLabel"_s, u"text"_s, u"markdown"_s, u"image"_s, u"voice"_s, u"card"_s,
                                           u"recalled"_s, u"system"_s, u"unsupported"_s}));
    // Turns a place in the spoken order into a model row. With nine rows, place 0 is the time
    // label at row 8 and place 1 the first message at row 7.
    const auto role = [&](int chronological, int r) {
        return model.data(model.index(model.rowCount() - 1 - chronological), r);
    };
    EXPECT_EQ(role(1, TimelineModel::TextRole).toString(), u"plain <b>words</b>"_s);
    // The name stands between the Unicode marks for first strong isolate and pop directional
    // isolate, so a name written right to left does not reorder the text around it.
    EXPECT_EQ(role(1, TimelineModel::SenderNameRole).toString(), QString(QChar(0x2068)) + u"Ben"_s + QChar(0x2069));
    EXPECT_TRUE(role(1, TimelineModel::ShowSenderRole).toBool());
    // The markdown record comes from the same sender one second later, so it continues the run and
    // the name is not shown again.
    EXPECT_FALSE(role(2, TimelineModel::ShowSenderRole).toBool());
    // A plain text keeps its markup as characters, but markdown becomes rich text, so a raw tag in
    // it must not come through while "**bold**" turns into a strong element.
    EXPECT_FALSE(role(2, TimelineModel::TextRole).toString().contains(u"<script>"_s));
    EXPECT_TRUE(role(2, TimelineModel::TextRole).toString().contains(u"<strong>bold</strong>"_s));
    EXPECT_EQ(role(3, TimelineModel::MediaRole).toMap().value(u"state"_s).toString(), u"pending"_s);
    EXPECT_EQ(role(4, TimelineModel::MediaRole).toMap().value(u"durationMs"_s).toDouble(), 3000);
    EXPECT_EQ(role(5, TimelineModel::TextRole).toString(), u"Join us"_s);
    EXPECT_EQ(role(6, TimelineModel::TextRole).toString(), u"<chat.youUnsent>"_s);
    EXPECT_EQ(role(7, TimelineModel::SenderRoleRole).toString(), u"system"_s);
}

TEST(TimelineModel, TimeLabelsStandBeforeGapsOfMoreThanFiveMinutes) {
    Fixture f;
    // The first gap is exactly 300'000 ms and gets no label; the second is 300'001 ms and does.
    // The oldest record has one in any case.
    f.store.seed(kId, {recordAt(1, kStart), recordAt(2, kStart + 300'000), recordAt(3, kStart + 600'001)}, false);
    TimelineModel model(kId, f.store, texts());
    EXPECT_EQ(f.kinds(model), (QStringList{u"timeLabel"_s, u"text"_s, u"text"_s, u"timeLabel"_s, u"text"_s}));
}

TEST(TimelineModel, ChangesArriveAsRowOperationsAtTheRightEnd) {
    Fixture f;
    auto release = f.store.markOpen(kId);
    f.store.seed(kId, {recordAt(10, kStart), recordAt(11, kStart + 1000)}, true);
    TimelineModel model(kId, f.store, texts(), &f.pending);
    // One time label and two records. The spies are attached after this, so the first filling is
    // not counted.
    ASSERT_EQ(model.rowCount(), 3);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // A new message: one row at the bottom of the view, row 0.
    f.store.mergeRecord(recordAt(12, kStart + 2000));
    ASSERT_EQ(inserted.size(), 1);
    // rowsInserted carries parent, first and last, so [1] and [2] are the two ends of the inserted
    // range.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 0);
    EXPECT_EQ(model.data(model.index(0), TimelineModel::MessageIdRole).toString(), recordAt(12, 0).messageId);

    // An older page goes in above the oldest rows, at the far end; the row
    // that was first of its sender's run no longer is.
    f.store.extendOlder(kId, {recordAt(8, kStart - 2000), recordAt(9, kStart - 1000)}, false);
    ASSERT_EQ(inserted.size(), 2);
    // The four rows become six, since the five records still need only one label, at the top. The
    // range therefore has to end at row 5, and row 0 and the rows near it keep their numbers.
    EXPECT_EQ(inserted[1][2].toInt(), model.rowCount() - 1);
    EXPECT_FALSE(model.data(model.index(model.rowOfSeq(10)), TimelineModel::ShowSenderRole).toBool());
    // The older page changed the sender line of record 10, and that signal must not be counted as
    // part of the edit.
    changed.clear();

    // An edit changes its row alone.
    ImMessage edited = recordAt(11, kStart + 1000);
    // Same id and sequence with a higher version, so the store takes it as a newer copy of the
    // same message.
    edited.currentVersion = 2;
    edited.displayStatus = DisplayStatus::Edited;
    edited.displayTextPreview = u"edited"_s;
    edited.displayPayload = QJsonObject{{u"text"_s, u"edited"_s}};
    const int before = inserted.size();
    f.store.mergeRecord(edited);
    EXPECT_EQ(inserted.size(), before);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), model.rowOfMessage(edited.messageId));
    EXPECT_TRUE(model.data(model.index(model.rowOfMessage(edited.messageId)), TimelineModel::EditedRole).toBool());

    // An unsent message shows after the records until its record arrives.
    ImMessage echo = recordAt(0, kStart + 3000, u"p-me"_s);
    // An unsent message has no id from the server yet and is known only by its clientMessageId.
    echo.messageId.clear();
    f.pending.items = {{.clientMessageId = u"cm-1"_s, .conversationId = kId, .echo = echo,
                        .state = PendingSendState::Sending}};
    emit f.pending.pendingChanged(kId);
    EXPECT_EQ(model.data(model.index(0), TimelineModel::SendStateRole).toString(), u"sending"_s);
    EXPECT_EQ(model.data(model.index(0), TimelineModel::ClientMessageIdRole).toString(), u"cm-1"_s);
    const int rows = model.rowCount();
    ImMessage accepted = recordAt(13, kStart + 3000, u"p-me"_s);
    // The shared clientMessageId ties the record to the unsent row. The pending list still holds
    // cm-1 at this point, so the model itself has to leave it out once the record is there, or the
    // message would show twice.
    accepted.clientMessageId = u"cm-1"_s;
    f.store.mergeRecord(accepted);
    EXPECT_EQ(model.rowCount(), rows);
    EXPECT_EQ(model.data(model.index(0), TimelineModel::SendStateRole).toString(), QString());
    EXPECT_EQ(model.data(model.index(0), TimelineModel::MessageIdRole).toString(), accepted.messageId);
    // Covers all the steps above: a reset would make a view drop its delegates and its place.
    EXPECT_EQ(resets.size(), 0);
}

} // namespace
} // namespace plix::app

namespace plix::app {
namespace {

// Rows are composed when first asked for; a language change must still reach
// a row drawn before it and one never drawn, and be told for the drawn one.
TEST(TimelineModel, ANewLanguageReachesDrawnAndUndrawnRowsAlike) {
    // Only row 0 is read before the change, so it alone has been composed; the other rows are
    // asked for the first time afterwards.
    Fixture f;
    f.store.seed(kId, {recordAt(1, kStart), recordAt(2, kStart + 1000), recordAt(3, kStart + 2000)}, false);
    TimelineModel model(kId, f.store, texts());
    const auto timeText = [](const TimelineModel &m, int row) {
        return m.data(m.index(row), TimelineModel::TimeTextRole).toString();
    };
    const QString drawnBefore = timeText(model, 0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    TimelineModel::Texts later = texts();
    later.locale = u"ko-KR"_s;
    // Three days after kStart instead of one hour. Language and distance in time change together.
    later.nowMs = [] { return kStart + 3 * 86'400'000LL; };
    model.refreshTexts(later);
    // A model built with the new texts from the start serves as the reference, so no formatted
    // time has to be written out here.
    TimelineModel fresh(kId, f.store, later);
    ASSERT_EQ(model.rowCount(), fresh.rowCount());
    // Shows that the new texts make a visible difference; if they did not, the comparison below
    // would pass even without a refresh.
    EXPECT_NE(timeText(model, 0), drawnBefore);
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(timeText(model, row), timeText(fresh, row)) << row;
    const bool toldForDrawn = std::any_of(changed.begin(), changed.end(), [](const QList<QVariant> &args) {
        // One signal may span several rows, so the test is whether the range from first to last
        // takes in row 0.
        return args[0].toModelIndex().row() <= 0 && args[1].toModelIndex().row() >= 0;
    });
    EXPECT_TRUE(toldForDrawn);
}

TEST(TimelineModel, AHiddenMessageComesBackWhenItsDeleteIsUndone) {
    Fixture f;
    f.store.seed(kId, {recordAt(1, kStart), recordAt(2, kStart + 1000)}, false);
    TimelineModel model(kId, f.store, texts());
    const QString id = recordAt(2, 0).messageId;
    f.store.setMessagesHidden(kId, {id}, true);
    // -1 means that the message has no row. Undoing the delete puts it back at its old place, here
    // as the newest.
    EXPECT_EQ(model.rowOfMessage(id), -1);
    f.store.setMessagesHidden(kId, {id}, false);
    EXPECT_EQ(model.rowOfMessage(id), 0);
}

} // namespace
} // namespace plix::app

namespace plix::app {
namespace {

TEST(TimelineModel, ANewMessageContinuesTheRunOrOpensANewOneAfterAPause) {
    struct Case {
        const char *name;
        qint64 afterMs;
        QString sender;
        QStringList newRows; // newest first
        bool showSender;
    };
    // afterMs counts from the second record. 300'001 is just over the five minutes, so the message
    // brings a label with it and shows its sender again, though the sender is the same. Row 0 is
    // the newest, so the message is listed before the label that stands above it.
    const Case cases[] = {
        {"same sender soon after", 60'000, u"p-them"_s, {u"text"_s}, false},
        {"another sender", 60'000, u"p-agent"_s, {u"text"_s}, true},
        {"after a pause", 300'001, u"p-them"_s, {u"text"_s, u"timeLabel"_s}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto release = f.store.markOpen(kId);
        f.store.seed(kId, {recordAt(1, kStart), recordAt(2, kStart + 1000)}, false);
        TimelineModel model(kId, f.store, texts());
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // The second record stands at kStart + 1000, hence the extra 1000.
        f.store.mergeRecord(recordAt(3, kStart + 1000 + c.afterMs, c.sender));
        // A message and its label arrive as one insertion, from row 0 to row 1, not as two.
        ASSERT_EQ(inserted.size(), 1);
        EXPECT_EQ(inserted[0][1].toInt(), 0);
        QStringList kinds;
        for (int i = 0; i <= inserted[0][2].toInt(); ++i)
            kinds << model.data(model.index(i), TimelineModel::KindRole).toString();
        EXPECT_EQ(kinds, c.newRows);
        EXPECT_EQ(model.data(model.index(0), TimelineModel::ShowSenderRole).toBool(), c.showSender);
    }
}

} // namespace
} // namespace plix::app

namespace plix::app {
namespace {

// A card source standing in for the cards' presenter: the trees it was
// handed, and what it draws for each message.
struct FakeCards {
    QList<QStringList> reads;
    QHash<QString, QVariant> trees;
    // The callbacks hold a pointer to this object, so it has to outlive the model it is given to.
    // trees is looked up at the time of the call, so a test can change what is drawn between two
    // refreshes.
    TimelineModel::Decorations decorations() {
        return {.readCards =
                    [this](const QString &, const QList<ImMessage> &records) {
                        QStringList ids;
                        for (const ImMessage &r : records)
                            ids << r.messageId;
                        reads << ids;
                    },
                .card = [this](const ImMessage &r) { return trees.value(r.messageId); },
                .reactions = {}};
    }
};

// The card is added beside the text in the payload, so the message still has words to show when
// there is no tree for its card.
ImMessage withCard(ImMessage record) {
    record.displayPayload->insert(u"attachedCard"_s, QJsonObject{{u"data"_s, QJsonObject{}}});
    return record;
}

TEST(TimelineModel, ACardIsReadOncePerCopyAndItsRowFollowsItsTree) {
    Fixture f;
    auto release = f.store.markOpen(kId);
    const ImMessage carded = withCard(recordAt(1, kStart, u"p-agent"_s));
    f.store.seed(kId, {carded, recordAt(2, kStart + 1000)}, false);
    FakeCards cards;
    const QVariantMap tree{{u"root"_s, QVariantMap{{u"type"_s, u"Text"_s}}}};
    cards.trees.insert(carded.messageId, tree);
    TimelineModel model(kId, f.store, texts(), nullptr, {}, cards.decorations());
    // Looked up anew each time, because a message merged later moves this row up by one.
    const auto rowOf = [&] { return model.index(model.rowOfMessage(carded.messageId)); };

    // One reading at construction, holding only the record with a card; record 2 is not handed
    // over.
    EXPECT_EQ(cards.reads, (QList<QStringList>{{carded.messageId}}));
    EXPECT_EQ(model.data(rowOf(), TimelineModel::KindRole).toString(), u"card"_s);
    EXPECT_EQ(model.data(rowOf(), TimelineModel::CardRole), QVariant(tree));
    // Recomposing the same copy (another language) reads nothing again.
    model.refreshTexts(texts());
    EXPECT_EQ(cards.reads.size(), 1);

    // The tree goes: the row is its text again, told for those roles alone.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    cards.trees.clear();
    // The second id belongs to no row and must be passed over without a signal of its own.
    model.refreshCards({carded.messageId, u"elsewhere"_s});
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), rowOf());
    // The comparison depends on order: the card role first, then the kind, which changes because a
    // row without a tree is a text.
    EXPECT_EQ(changed[0][2].value<QList<int>>(), (QList<int>{TimelineModel::CardRole, TimelineModel::KindRole}));
    EXPECT_EQ(model.data(rowOf(), TimelineModel::KindRole).toString(), u"text"_s);
    EXPECT_FALSE(model.data(rowOf(), TimelineModel::CardRole).isValid());

    // A later build keeps the new state, and a new copy is read again.
    f.store.mergeRecord(recordAt(3, kStart + 2000));
    EXPECT_EQ(model.data(rowOf(), TimelineModel::KindRole).toString(), u"text"_s);
    ImMessage edited = carded;
    edited.currentVersion = 2;
    // The tree has to be back before the merge, since the model asks for it when it composes the
    // new copy.
    cards.trees.insert(carded.messageId, tree);
    f.store.mergeRecord(edited);
    // The second reading comes from the edited copy. Record 3 was merged before it and added none,
    // so a build that meets a known copy does not read it again.
    EXPECT_EQ(cards.reads.size(), 2);
    EXPECT_EQ(model.data(rowOf(), TimelineModel::KindRole).toString(), u"card"_s);
}

TEST(TimelineModel, ReactionPillsAreDrawnForTheUserAndRedrawnWhenTheDirectoryChanges) {
    Fixture f;
    ImMessage record = recordAt(1, kStart);
    record.reactions = QList<ImReaction>{{.reactionTypeId = u"heart"_s, .count = 2}};
    f.store.seed(kId, {record}, false);
    QString label = u"v1"_s;
    QStringList askedFor;
    // The callback refers to label and askedFor by reference, so both are declared before the
    // model and outlive it.
    TimelineModel::Decorations decorations{
        .reactions = [&](const QList<ImReaction> &reactions, const QString &me) {
            askedFor << me;
            return QVariantList{QVariantMap{{u"type"_s, reactions.front().reactionTypeId}, {u"emoji"_s, label}}};
        }};
    TimelineModel model(kId, f.store, texts(), nullptr, {}, std::move(decorations));
    // Can be kept for the whole test because no row is added or removed.
    const QModelIndex row = model.index(model.rowOfMessage(record.messageId));
    const auto emoji = [&] {
        return model.data(row, TimelineModel::ReactionsRole).toList().value(0).toMap().value(u"emoji"_s);
    };
    EXPECT_EQ(emoji(), u"v1"_s);
    // Exactly one call, made with the user's own participant id, which the callback needs to tell
    // the user's reactions from those of others.
    EXPECT_EQ(askedFor, QStringList{u"p-me"_s});

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    label = u"v2"_s;
    // Nothing watches label, so without this call the row would go on showing the pills it has
    // already composed.
    model.refreshReactions();
    EXPECT_EQ(emoji(), u"v2"_s);
    // Only the row with reactions is told, not the time label above it.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), row);
}

} // namespace
} // namespace plix::app
