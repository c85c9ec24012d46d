// The island list as group summaries: every card checked as the session
// checks it, and newer known capabilities kept against older ones.
#include "core/session/space_cards.h"
#include "inbox_test_support.h"
#include "support/await.h"

#include <QtCore/QThreadPool>

#include <utility>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// The card comes in by value, so the caller's base card stays as it was and later steps differ
// from it in these three fields alone.
QJsonObject withCapabilities(QJsonObject card, qint64 version, const QString &capability, bool reachable) {
    card.insert(u"capabilitiesVersion"_s, version);
    card.insert(u"capabilities"_s, QJsonArray{capability});
    card.insert(u"reachable"_s, reachable);
    return card;
}

// Three loads bring versions 5, 3 and 6. The 3 is below the known 5 and is ignored, the 6 is above
// it and takes over.
TEST(GroupListStoreLoad, OlderCapabilitiesLeaveTheKnownOnesInTheSummary) {
    InboxHarness h;
    const QJsonObject card = islandCard({.spaceNo = u"a"_s});
    QList<CapabilityChange> changes;
    // The listener appends, so a change reported by an early load is still in the list when it is
    // checked later.
    const Subscription subscription =
        h.groups->subscribeCardsUpdated([&](const IslandCardsUpdate &update) { changes += update.changedCapabilities; });
    // Runs a new load per call. An empty list gives a default summary through value(0), so the
    // checks fail instead of reading out of range.
    const auto summary = [&] {
        const QList<GroupSummary> groups = await(h.groups->refreshGroups());
        return groups.value(0);
    };

    h.cards = {withCapabilities(card, 5, u"A"_s, true)};
    EXPECT_EQ(summary().capabilities, QStringList{u"A"_s});

    // Capabilities, version and reachable go together: with 3 against 5 the card's false is
    // dropped too, and reachable stays true.
    h.cards = {withCapabilities(card, 3, u"B"_s, false)};
    const GroupSummary kept = summary();
    EXPECT_EQ(kept.capabilities, QStringList{u"A"_s});
    EXPECT_EQ(kept.capabilitiesVersion, 5);
    EXPECT_EQ(kept.reachable, true);
    EXPECT_TRUE(changes.isEmpty());

    h.cards = {withCapabilities(card, 6, u"C"_s, false)};
    const GroupSummary newer = summary();
    EXPECT_EQ(newer.capabilities, QStringList{u"C"_s});
    EXPECT_EQ(newer.reachable, false);
    // One entry after three loads: learning version 5 for the first time is not reported as a
    // change, and neither is the ignored 3.
    EXPECT_EQ(changes, (QList<CapabilityChange>{{u"a"_s, 5, 6}}));
}

TEST(GroupListStoreLoad, ACardTheSessionWouldRefuseFailsTheLoadNamingTheField) {
    const struct {
        const char *field;
        QJsonValue value;
        // The path points at the value that could not be read, which may lie deeper than the
        // replaced field: a group without an id is named by its conversationId.
        QString path;
    } cases[] = {
        {"spaceNo", 7, u"data[1].spaceNo"_s},
        {"status", QJsonValue::Null, u"data[1].status"_s},
        {"capabilities", QJsonValue::Null, u"data[1].capabilities"_s},
        {"capabilitiesVersion", 1.5, u"data[1].capabilitiesVersion"_s},
        {"archived", u"yes"_s, u"data[1].archived"_s},
        {"group", QJsonObject{{u"title"_s, u"no id"_s}}, u"data[1].group.conversationId"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        InboxHarness h;
        QJsonObject bad = islandCard({.spaceNo = u"b"_s});
        bad.insert(QLatin1StringView(c.field), c.value);
        // The good card comes first, so the bad one has index 1 and a path that said data[0] would
        // be caught.
        h.cards = {islandCard({.spaceNo = u"a"_s}), bad};
        try {
            await(h.groups->refreshGroups());
            ADD_FAILURE() << "the load read";
        } catch (const ValidationError &error) {
            EXPECT_EQ(error.path(), c.path);
        }
        // A load is all or nothing: the valid card at index 0 is not kept when its neighbour
        // fails.
        EXPECT_FALSE(h.groups->groups().has_value());
    }
}

// The application parses and reads a long list in parts on its pool: the
// same summaries, and a bad card still names itself.
TEST(GroupListStoreLoad, ALongListReadsTheSameInParts) {
    // Declared before the harnesses, so it is destroyed after the one that holds a pointer to it.
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    QJsonArray cards;
    // Numbers and unread counts (0 to 4 in turn) differ between neighbours, so parts joined in the
    // wrong order would make the comparison fail.
    for (int i = 0; i < 1'500; ++i)
        cards.append(islandCard({.spaceNo = QString::number(i), .unread = i % 5}));
    InboxHarness onOneThread;
    InboxHarness inParts(&pool);
    onOneThread.cards = inParts.cards = cards;
    EXPECT_EQ(await(inParts.groups->refreshGroups()), await(onOneThread.groups->refreshGroups()));

    QJsonObject bad = islandCard({.spaceNo = u"bad"_s});
    bad.remove(u"status"_s);
    // The error must give the index in the whole list, 1200, and not a position counted from the
    // start of a part.
    cards[1'200] = bad;
    inParts.cards = cards;
    try {
        await(inParts.groups->refreshGroups());
        ADD_FAILURE() << "the load read";
    } catch (const ValidationError &error) {
        EXPECT_EQ(error.path(), u"data[1200].status"_s);
    }
}

TEST(GroupListStoreLoad, AnEndlessListKeepsItsFirstIslands) {
    QJsonArray cards;
    // Ten cards over the limit. The last one kept is number kMaxKeptIslands - 1, which shows that
    // the surplus is cut from the end.
    for (qsizetype i = 0; i < kMaxKeptIslands + 10; ++i)
        cards.append(islandCard({.spaceNo = QString::number(i)}));
    InboxHarness h;
    h.cards = cards;
    const QList<GroupSummary> groups = await(h.groups->refreshGroups());
    ASSERT_EQ(groups.size(), kMaxKeptIslands);
    EXPECT_EQ(groups.last().spaceNo, QString::number(kMaxKeptIslands - 1));
}

} // namespace

TEST(GroupListStoreLoad, ACatchUpJoinsTheRunningLoadAndAChangeHeardMeanwhileLoadsOnceMore) {
    // Current is content with the load already running, so one request serves both callers. Newer
    // needs data asked for after its call, so a second request follows.
    for (const auto &[need, requests] : {std::pair{ReadFreshness::Current, 1}, std::pair{ReadFreshness::Newer, 2}}) {
        SCOPED_TRACE(requests);
        test::InboxHarness h;
        // The first request waits for the second caller; later ones answer at once.
        const auto respond = std::exchange(h.transport.respond, nullptr);
        auto first = h.groups->refreshGroups(ReadFreshness::Current);
        auto second = h.groups->refreshGroups(need);
        // Put back before the held reply is resolved, because the Newer case sends its second
        // request afterwards and would otherwise wait without an answer.
        h.transport.respond = respond;
        ASSERT_EQ(h.transport.pending.size(), 1);
        h.transport.pending[0]->reply.resolve(respond(h.transport.pending[0]->request));
        await(std::move(first));
        await(std::move(second));
        EXPECT_EQ(h.sentTo(u"/api/spaces"_s), requests);
    }
}
