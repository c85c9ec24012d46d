/*
 * Exercises an ordered collection of chat records: merging by id, sorting by sequence, lookups,
 * the index of quoting records, and the row operations told to an observer. The parameterized
 * cases build a list, add pending echoes, attach a Mirror, run one change, and then compare the
 * Mirror's log and replayed rows with the list. The Mirror is attached only after the setup, so
 * its log holds just the operations of the change under test. It reads rows back from the list
 * while being notified, so the cases also pin down when the list has to change relative to each
 * call.
 */
#include "core/messages/message_list.h"

#include "core/messages/message_row_observer.h"
#include "message_builders.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::quoteOf;
using test::Rec;

QList<QString> ids(const MessageList &list) {
    QList<QString> result;
    for (const ImMessage &record : list.records())
        result.append(record.messageId);
    return result;
}

TEST(MessageList, MergeKeepsOneRecordPerIdInSequenceOrder) {
    // The constructor gets its records out of order, so it has to sort them just as merge() does.
    MessageList list({Rec("c", 3), Rec("a", 1)});
    list.merge({Rec("b", 2).clientId("u-b"), Rec("d", 4), Rec("a", 1).text("new")});
    EXPECT_EQ(ids(list), (QList<QString>{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(list.find(u"a"_s)->displayTextPreview, u"new"_s);
    EXPECT_EQ(list.maxSeq(), 4);

    // Two copies of one id in a single batch: the later one wins. Neither carries a client id, so
    // "u-b" can only come from the copy merged earlier.
    list.merge({Rec("b", 2).text("x"), Rec("b", 2).text("y")});
    EXPECT_EQ(list.find(u"b"_s)->displayTextPreview, u"y"_s);
    EXPECT_EQ(list.find(u"b"_s)->clientMessageId, u"u-b"_s) << "a replacing copy keeps the client id";
    EXPECT_EQ(list.size(), 4);
}

TEST(MessageList, ReplaceMovesARecordWhoseSequenceChanged) {
    MessageList list({Rec("a", 1), Rec("b", 2), Rec("c", 3)});
    // Sequence 5 puts "a" behind "c" at 3, so replacing has to re-sort the row and not just
    // overwrite it.
    EXPECT_TRUE(list.replace(Rec("a", 5)));
    EXPECT_EQ(ids(list), (QList<QString>{u"b"_s, u"c"_s, u"a"_s}));
    EXPECT_FALSE(list.replace(Rec("zz", 1)));
}

TEST(MessageList, UpdateAtFallsBackWhenThePositionIsStale) {
    MessageList list({Rec("a", 1), Rec("b", 2), Rec("c", 3)});
    const qsizetype position = list.lookup(u"c"_s).position;
    ASSERT_EQ(position, 2);
    // An equal record reports false, which tells the caller that nothing changed.
    EXPECT_FALSE(list.updateAt(position, SharedMessage(Rec("c", 3))));
    // Moving "a" to the end shifts "c" from row 2 to row 1, so the remembered position now points
    // at "a". The update has to notice the different id and find "c" by lookup, or it would
    // overwrite "a".
    list.replace(Rec("a", 9));
    EXPECT_TRUE(list.updateAt(position, SharedMessage(Rec("c", 3).text("x"))));
    EXPECT_EQ(list.find(u"c"_s)->displayTextPreview, u"x"_s);
    EXPECT_EQ(list.find(u"a"_s)->displayTextPreview, std::nullopt);
    // A position past the end takes the same fallback by id and must not be used as an index.
    EXPECT_TRUE(list.updateAt(99, SharedMessage(Rec("b", 2).text("y"))));
    EXPECT_EQ(ids(list), (QList<QString>{u"b"_s, u"c"_s, u"a"_s}));
}

TEST(MessageList, QuoteIndexFollowsChanges) {
    // Only q1's quote carries a managed image. Replacing q1 with a copy that has no quote must
    // therefore clear the image answer, although q2 still quotes "t".
    ImQuotedMessage withImage = quoteOf("t", QuoteState::Available);
    withImage.image = test::managedImage("md", 1, ImageState::Pending);
    MessageList list({Rec("q1", 1).quote(withImage), Rec("q2", 2).quote(quoteOf("t", QuoteState::Available))});
    EXPECT_EQ(list.quotingIds(u"t"_s).size(), 2);
    EXPECT_TRUE(list.quotesWithManagedImage(u"t"_s));
    list.replace(Rec("q1", 1));
    EXPECT_FALSE(list.quotesWithManagedImage(u"t"_s));
    // The result counts the rows really removed: the unknown id is ignored and adds nothing.
    EXPECT_EQ(list.remove({u"q2"_s, u"missing"_s}), 1);
    EXPECT_TRUE(list.quotingIds(u"t"_s).isEmpty());
}

TEST(MessageList, KeepLastAndFreeFunctions) {
    MessageList list({Rec("a", 1), Rec("b", 2), Rec("c", 3)});
    list.keepLast(2);
    EXPECT_EQ(ids(list), (QList<QString>{u"b"_s, u"c"_s}));
    EXPECT_FALSE(list.contains(u"a"_s));
    EXPECT_EQ(maxSeq({}), 0);
    // The highest sequence comes first here, so reading only the last element would give 3 and
    // fail.
    EXPECT_EQ(maxSeq({Rec("a", 7), Rec("b", 3)}), 7);
    // The incoming "a" has no client id and takes over the one from the older copy. Sorting then
    // puts "b" (1) before "a" (2).
    const QList<ImMessage> merged = mergeMessages({Rec("a", 2).clientId("u")}, {Rec("a", 2), Rec("b", 1)});
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].messageId, u"b"_s);
    EXPECT_EQ(merged[1].clientMessageId, u"u"_s);
}

// What a list model would hold: its own copy of the rows, kept only through
// the operations, and checked against the list at each step.
class Mirror final : public MessageRowObserver {
public:
    explicit Mirror(const MessageList &list) : list_(list) {
        for (qsizetype i = 0; i < list.size(); ++i)
            rows.append(list.at(i));
    }

    // Must be called while the list still has its old size. Both ends of the range are inclusive
    // and number the rows as they will be after the insert.
    void beginInsertRows(int first, int last) override {
        EXPECT_EQ(rows.size(), list_.size()) << "the list changed before it said so";
        ops.append(u"insert %1..%2"_s.arg(first).arg(last));
        pending_ = {first, last};
    }
    // Copies the new rows from the list, which must hold them by now. Going upwards keeps each
    // index valid: for 2..3 on two rows, row 2 is appended first and row 3 then fits behind it.
    void endInsertRows() override {
        for (int i = pending_.first; i <= pending_.second; ++i)
            rows.insert(i, list_.at(i));
        EXPECT_EQ(rows.size(), list_.size());
    }
    // The range is inclusive, so 0..1 removes 1 - 0 + 1 = 2 rows. The copy shrinks here already,
    // and the end call checks that the list has followed.
    void beginRemoveRows(int first, int last) override {
        EXPECT_EQ(rows.size(), list_.size()) << "the list changed before it said so";
        ops.append(u"remove %1..%2"_s.arg(first).arg(last));
        rows.remove(first, last - first + 1);
    }
    void endRemoveRows() override { EXPECT_EQ(rows.size(), list_.size()); }
    // The target is the row's index after the move, as in QList::move(): 0>2 on three rows puts
    // the first one last. QAbstractItemModel::beginMoveRows() counts a downward target before the
    // removal, so a model has to convert it.
    void beginMoveRow(int from, int to) override {
        ops.append(u"move %1>%2"_s.arg(from).arg(to));
        rows.move(from, to);
    }
    void endMoveRow() override {}
    void rowChanged(int row, MessageChanges changes) override {
        // The order of this table fixes how combined flags are written, for example
        // "content+status", whatever order they were set in.
        static const std::pair<MessageChange, QString> kNames[] = {
            {MessageChange::Content, u"content"_s}, {MessageChange::Status, u"status"_s},
            {MessageChange::Reactions, u"reactions"_s}, {MessageChange::Quote, u"quote"_s},
            {MessageChange::Sender, u"sender"_s}, {MessageChange::Delivery, u"delivery"_s}};
        QStringList names;
        for (const auto &[flag, name] : kNames) {
            if (changes.testFlag(flag))
                names.append(name);
        }
        ops.append(u"change %1 %2"_s.arg(row).arg(names.join(u'+')));
        // The new content is read from the list, so the list must store it before it reports the
        // change.
        rows[row] = list_.at(row);
    }

    QStringList ops;
    QList<ImMessage> rows;

private:
    const MessageList &list_;
    std::pair<int, int> pending_;
};

// An echo has sequence 0 and uses its client id as its message id too. A service record with the
// same client id can then take its place.
ImMessage echoOf(const char *clientId, const char *text = "hi") { return Rec(clientId, 0).clientId(clientId).text(text); }

struct RowOpsCase {
    const char *name;
    QList<ImMessage> base;
    QList<ImMessage> echoes;
    std::function<void(MessageList &)> change;
    QStringList ops;
    QStringList ids;
};

class MessageListRowOps : public ::testing::TestWithParam<RowOpsCase> {};

// Each change is told as the operations a model needs, in order, and
// replaying them on a copy of the rows gives the list itself.
TEST_P(MessageListRowOps, TellsEachChangeAsRowOperations) {
    const RowOpsCase &row = GetParam();
    MessageList list(row.base);
    for (const ImMessage &echo : row.echoes)
        list.addPending(echo);
    Mirror mirror(list);
    list.setObserver(&mirror);
    row.change(list);
    EXPECT_EQ(mirror.ops, row.ops);
    EXPECT_EQ(ids(list), row.ids);
    // Stops here on a size mismatch, because the loop below indexes both sides by the same row.
    ASSERT_EQ(mirror.rows.size(), list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
        EXPECT_EQ(mirror.rows[i], list.at(i)) << "row " << i;
}

// Captures the batch by value, because the returned function runs later, when the argument is
// gone.
const auto merge = [](QList<ImMessage> incoming) { return [=](MessageList &list) { list.merge(incoming); }; };

// Row numbers are those valid at the moment of each operation. In InterleavedRuns, b,d becomes
// a,b,d after 0..0, then a,b,c,d after 2..2, and e,f follow as one run 4..5. In Removal, the echo
// starts at row 3 but goes as 2..2, because "b" has already left row 1. In EchoMovesToItsSequence,
// u2 moves from row 3 to row 1, between sequences 1 and 3, while u1 stays last.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageListRowOps,
    ::testing::Values(
        RowOpsCase{"Append", {Rec("a", 1), Rec("b", 2)}, {}, merge({Rec("d", 4), Rec("c", 3)}), {u"insert 2..3"_s},
                   {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        RowOpsCase{"HistoryPage", {Rec("c", 3), Rec("d", 4)}, {}, merge({Rec("a", 1), Rec("b", 2)}),
                   {u"insert 0..1"_s}, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        RowOpsCase{"Middle", {Rec("a", 1), Rec("c", 3)}, {}, merge({Rec("b", 2)}), {u"insert 1..1"_s},
                   {u"a"_s, u"b"_s, u"c"_s}},
        RowOpsCase{"InterleavedRuns", {Rec("b", 2), Rec("d", 4)}, {},
                   merge({Rec("e", 5), Rec("a", 1), Rec("c", 3), Rec("f", 6)}),
                   {u"insert 0..0"_s, u"insert 2..2"_s, u"insert 4..5"_s},
                   {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s}},
        RowOpsCase{"SameSequenceGoesAfter", {Rec("a", 1), Rec("b", 2)}, {}, merge({Rec("b2", 2)}),
                   {u"insert 2..2"_s}, {u"a"_s, u"b"_s, u"b2"_s}},
        RowOpsCase{"UpdateOfAKnownId", {Rec("a", 1), Rec("b", 2).text("x")}, {},
                   merge({Rec("b", 2).text("y").version(2)}), {u"change 1 content+status"_s}, {u"a"_s, u"b"_s}},
        RowOpsCase{"RepeatedDeliveryChangesNothing", {Rec("a", 1).text("x")}, {}, merge({Rec("a", 1).text("x")}), {},
                   {u"a"_s}},
        RowOpsCase{"SequenceChangeMoves", {Rec("a", 1), Rec("b", 2), Rec("c", 3)}, {}, merge({Rec("a", 5)}),
                   {u"move 0>2"_s, u"change 2 delivery"_s}, {u"b"_s, u"c"_s, u"a"_s}},
        RowOpsCase{"NewRecordsGoAboveEchoes", {Rec("a", 1)}, {echoOf("u1")}, merge({Rec("b", 2)}),
                   {u"insert 1..1"_s}, {u"a"_s, u"b"_s, u"u1"_s}},
        RowOpsCase{"EchoTakenInPlace", {Rec("a", 1)}, {echoOf("u1")}, merge({Rec("s", 2).clientId("u1").text("hi")}),
                   {u"change 1 delivery"_s}, {u"a"_s, u"s"_s}},
        RowOpsCase{"EchoMovesToItsSequence", {Rec("a", 1), Rec("b", 3)}, {echoOf("u1"), echoOf("u2")},
                   merge({Rec("s", 2).clientId("u2").text("hi")}), {u"move 3>1"_s, u"change 1 delivery"_s},
                   {u"a"_s, u"s"_s, u"b"_s, u"u1"_s}},
        RowOpsCase{"EchoTakenBeforeNewRecordsLand", {Rec("a", 1)}, {echoOf("u1")},
                   merge({Rec("b", 3), Rec("s", 2).clientId("u1").text("hi")}),
                   {u"change 1 delivery"_s, u"insert 2..2"_s}, {u"a"_s, u"s"_s, u"b"_s}},
        RowOpsCase{"EchoUpdatedUnderItsOwnId", {Rec("a", 1)}, {echoOf("u1", "hi")}, merge({echoOf("u1", "edited")}),
                   {u"change 1 content"_s}, {u"a"_s, u"u1"_s}},
        RowOpsCase{"KnownCopyMakesItsEchoGo", {Rec("a", 1), Rec("s", 2).text("hi")}, {echoOf("u1")},
                   merge({Rec("s", 2).clientId("u1").text("hi")}), {u"change 1 delivery"_s, u"remove 2..2"_s},
                   {u"a"_s, u"s"_s}},
        RowOpsCase{"Removal", {Rec("a", 1), Rec("b", 2), Rec("c", 3)}, {echoOf("u1")},
                   [](MessageList &list) { list.remove({u"b"_s, u"u1"_s, u"zz"_s}); },
                   {u"remove 1..1"_s, u"remove 2..2"_s}, {u"a"_s, u"c"_s}},
        RowOpsCase{"KeepLastAndClear", {Rec("a", 1), Rec("b", 2), Rec("c", 3)}, {},
                   [](MessageList &list) {
                       // Dropping the two oldest of three rows is one operation, 0..1. The
                       // survivor is then row 0, which clear() reports as 0..0.
                       list.keepLast(1);
                       list.clear();
                   },
                   {u"remove 0..1"_s, u"remove 0..0"_s}, {}},
        RowOpsCase{"Assignment", {Rec("a", 1)}, {},
                   [](MessageList &list) { list = MessageList({Rec("x", 5), Rec("y", 6)}); },
                   {u"remove 0..0"_s, u"insert 0..1"_s}, {u"x"_s, u"y"_s}}),
    [](const ::testing::TestParamInfo<RowOpsCase> &info) { return std::string(info.param.name); });

TEST(MessageList, EchoesAreNotPartOfTheSequenceWatermark) {
    MessageList list({Rec("a", 4)});
    // The echo has sequence 0 and leaves the maximum at 4; it rises only when the service's copy
    // with sequence 5 takes the echo over.
    list.addPending(echoOf("u1"));
    EXPECT_EQ(list.maxSeq(), 4);
    list.merge({Rec("s", 5).clientId("u1")});
    EXPECT_EQ(list.maxSeq(), 5);
    // The taken echo is gone for good: a second copy is the service's row.
    list.merge({Rec("s", 5).clientId("u1").text("again")});
    // The second copy matches the row by its id "s", so it neither adds a row nor brings "u1"
    // back.
    EXPECT_EQ(ids(list), (QList<QString>{u"a"_s, u"s"_s}));
    EXPECT_EQ(MessageList().maxSeq(), 0);
}

} // namespace
} // namespace plix
