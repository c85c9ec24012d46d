// Which island owns each conversation, kept across loads and restarts.
#include "core/inbox/ownership_json.h"

#include "inbox_test_support.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

TEST(OwnershipJson, AnyTextRoundTrips) {
    // The pairs hold what JSON has to escape: a quote, a backslash, a tab, a newline and control
    // characters, plus text outside ASCII.
    const QHash<QString, QString> owners{{u"g-1"_s, u"1"_s},
                                         {u"quote\"and\\slash"_s, u"tab\tnew\nline"_s},
                                         {u"\u0001\u001f"_s, u"섬 🐙"_s},
                                         {QString(), QString()}};
    const QString text = ownershipJson(owners);
    EXPECT_EQ(readOwnershipJson(text), owners) << qPrintable(text);
    EXPECT_EQ(readOwnershipJson(ownershipJson({})), (QHash<QString, QString>()));
}

TEST(OwnershipJson, UnreadableTextAndOtherValuesAreDropped) {
    EXPECT_TRUE(readOwnershipJson(u"not json"_s).isEmpty());
    EXPECT_TRUE(readOwnershipJson(u"[\"a\"]"_s).isEmpty());
    // Only the entries whose value is not a string are dropped; the good one beside them is kept.
    EXPECT_EQ(readOwnershipJson(uR"({"a":"1","b":2,"c":null})"_s), (QHash<QString, QString>{{u"a"_s, u"1"_s}}));
}

TEST(OwnershipPersistence, SurvivesARestartAndAnIslandLeavingTheList) {
    InboxHarness first;
    first.cards = {islandCard({.spaceNo = u"a"_s, .directAiUnread = 0}), islandCard({.spaceNo = u"b"_s})};
    await(first.list->load());
    const QString key = islandOwnershipKey(first.userNo);
    ASSERT_TRUE(first.storage.entries().contains(key));

    // A new start on the same storage, with island b gone from the answer.
    InboxHarness second;
    // The stored text has to be in place before load() runs, since that is where the new start
    // reads it.
    await(second.storage.set(key, first.storage.entries().value(key)));
    second.cards = {islandCard({.spaceNo = u"a"_s})};
    await(second.list->load());
    // No card names b any more, so this answer can only come from the stored text.
    EXPECT_EQ(second.groups->ownerOf(groupIdOf(u"b"_s)), u"b"_s);
    EXPECT_EQ(second.groups->ownerOf(dmIdOf(u"a"_s)), u"a"_s);
    EXPECT_EQ(second.groups->ownerOf(groupIdOf(u"a"_s)), u"a"_s);
}

TEST(OwnershipPersistence, ALoadThatLearnsNothingNewLeavesTheStoredTextAlone) {
    InboxHarness h;
    h.cards = {islandCard({.spaceNo = u"a"_s})};
    const QString key = islandOwnershipKey(h.userNo);
    // The odd spacing is deliberate: writing the same map again would change the text and show up
    // in the comparison.
    const QString stored = uR"({ "g-a" : "a" })"_s;
    await(h.storage.set(key, stored));
    await(h.list->load());
    EXPECT_EQ(h.storage.entries().value(key), stored);

    h.cards.append(islandCard({.spaceNo = u"b"_s}));
    await(h.list->refresh());
    // Island b is new, so now the text is rewritten. It is compared as a map because its exact
    // layout does not matter here.
    EXPECT_EQ(readOwnershipJson(h.storage.entries().value(key)),
              (QHash<QString, QString>{{u"g-a"_s, u"a"_s}, {u"g-b"_s, u"b"_s}}));
}

} // namespace
