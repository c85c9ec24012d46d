#include "core/messages/message_list.h"

#include "message_builders.h"

#include <gtest/gtest.h>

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
    MessageList list({Rec("c", 3), Rec("a", 1)});
    list.merge({Rec("b", 2).clientId("u-b"), Rec("d", 4), Rec("a", 1).text("new")});
    EXPECT_EQ(ids(list), (QList<QString>{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(list.find(u"a"_s)->displayTextPreview, u"new"_s);
    EXPECT_EQ(list.maxSeq(), 4);

    list.merge({Rec("b", 2).text("x"), Rec("b", 2).text("y")});
    EXPECT_EQ(list.find(u"b"_s)->displayTextPreview, u"y"_s);
    EXPECT_EQ(list.find(u"b"_s)->clientMessageId, u"u-b"_s) << "a replacing copy keeps the client id";
    EXPECT_EQ(list.size(), 4);
}

TEST(MessageList, ReplaceMovesARecordWhoseSequenceChanged) {
    MessageList list({Rec("a", 1), Rec("b", 2), Rec("c", 3)});
    EXPECT_TRUE(list.replace(Rec("a", 5)));
    EXPECT_EQ(ids(list), (QList<QString>{u"b"_s, u"c"_s, u"a"_s}));
    EXPECT_FALSE(list.replace(Rec("zz", 1)));
}

TEST(MessageList, UpdateAtFallsBackWhenThePositionIsStale) {
    MessageList list({Rec("a", 1), Rec("b", 2), Rec("c", 3)});
    const qsizetype position = list.lookup(u"c"_s).position;
    ASSERT_EQ(position, 2);
    EXPECT_FALSE(list.updateAt(position, SharedMessage(Rec("c", 3))));
    list.replace(Rec("a", 9));
    EXPECT_TRUE(list.updateAt(position, SharedMessage(Rec("c", 3).text("x"))));
    EXPECT_EQ(list.find(u"c"_s)->displayTextPreview, u"x"_s);
    EXPECT_EQ(list.find(u"a"_s)->displayTextPreview, std::nullopt);
    EXPECT_TRUE(list.updateAt(99, SharedMessage(Rec("b", 2).text("y"))));
    EXPECT_EQ(ids(list), (QList<QString>{u"b"_s, u"c"_s, u"a"_s}));
}

TEST(MessageList, QuoteIndexFollowsChanges) {
    ImQuotedMessage withImage = quoteOf("t", QuoteState::Available);
    withImage.image = test::managedImage("md", 1, ImageState::Pending);
    MessageList list({Rec("q1", 1).quote(withImage), Rec("q2", 2).quote(quoteOf("t", QuoteState::Available))});
    EXPECT_EQ(list.quotingIds(u"t"_s).size(), 2);
    EXPECT_TRUE(list.quotesWithManagedImage(u"t"_s));
    list.replace(Rec("q1", 1));
    EXPECT_FALSE(list.quotesWithManagedImage(u"t"_s));
    EXPECT_EQ(list.remove({u"q2"_s, u"missing"_s}), 1);
    EXPECT_TRUE(list.quotingIds(u"t"_s).isEmpty());
}

TEST(MessageList, KeepLastAndFreeFunctions) {
    MessageList list({Rec("a", 1), Rec("b", 2), Rec("c", 3)});
    list.keepLast(2);
    EXPECT_EQ(ids(list), (QList<QString>{u"b"_s, u"c"_s}));
    EXPECT_FALSE(list.contains(u"a"_s));
    EXPECT_EQ(maxSeq({}), 0);
    EXPECT_EQ(maxSeq({Rec("a", 7), Rec("b", 3)}), 7);
    const QList<ImMessage> merged = mergeMessages({Rec("a", 2).clientId("u")}, {Rec("a", 2), Rec("b", 1)});
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].messageId, u"b"_s);
    EXPECT_EQ(merged[1].clientMessageId, u"u"_s);
}

} // namespace
} // namespace plix
