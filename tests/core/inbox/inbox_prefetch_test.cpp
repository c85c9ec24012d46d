// Pulling closed conversations ahead once the list is ready: the launch
// setting, the choice of conversations and the seeding of the cache.
#include "core/inbox/inbox_prefetch.h"

#include "inbox_test_support.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Milliseconds since the epoch. Cards and records are placed by their distance from it, so the
// expected orders follow from the offsets.
constexpr qint64 kNow = 1'700'000'000'000;

TEST(PrefetchConfigTest, NumbersAreTakenWhenFiniteAndAtLeastOneAndTheChoiceIsFrozenPerUser) {
    EXPECT_EQ(readPrefetchConfig(QJsonValue()), PrefetchConfig{});
    // 20.7 loses its fraction and becomes 20. 0.5 is below one and "40" is a string, so pageSize
    // and topUpBelow keep their defaults.
    EXPECT_EQ(readPrefetchConfig(QJsonObject{{u"enabledV2"_s, true},
                                             {u"maxConversations"_s, 20.7},
                                             {u"pageSize"_s, 0.5},
                                             {u"topUpBelow"_s, u"40"_s}}),
              (PrefetchConfig{.enabled = true, .maxConversations = 20}));

    // One latch serves all four calls, and their order matters. The second call is as stale as the
    // first but carries the flag, which is enough to fix u1's choice; u2 then gets a choice of its
    // own.
    PrefetchConfigLatch latch;
    const QJsonObject on{{u"enabledV2"_s, true}};
    EXPECT_FALSE(latch.current(u"u1"_s, false, QJsonObject{{u"pageSize"_s, 5}}).enabled); // stale, no flag: not yet
    EXPECT_TRUE(latch.current(u"u1"_s, false, on).enabled);
    EXPECT_TRUE(latch.current(u"u1"_s, true, QJsonObject{{u"enabledV2"_s, false}}).enabled); // frozen
    EXPECT_FALSE(latch.current(u"u2"_s, true, QJsonObject{{u"enabledV2"_s, false}}).enabled);
}

class PrefetchTest : public ::testing::Test {
protected:
    InboxHarness h;
    QList<QJsonObject> pulls;
    bool failPull = false;

    void SetUp() override {
        // Island a's group message is older than b's, but its private chat is the newest activity
        // of all. Island c has no message time, so it must sort last.
        h.cards = {islandCard({.spaceNo = u"a"_s, .lastMessageMs = kNow - 3'000, .directAiUnread = 0,
                               .directAiLastMs = kNow}),
                   islandCard({.spaceNo = u"b"_s, .lastMessageMs = kNow - 1'000}),
                   islandCard({.spaceNo = u"c"_s})};
        h.otherRoutes = [this](const TransportRequest &request) {
            const QJsonObject body = QJsonDocument::fromJson(request.body.value_or(QByteArray())).object();
            // Recorded before the failure branch, so a refused pull is counted as well.
            pulls.append(body);
            if (failPull)
                return failData(503, 503);
            QJsonArray results;
            for (const QJsonValue &item : body.value(u"items"_s).toArray()) {
                const QString id = item[u"conversationId"_s].toString();
                // The refused conversation still carries records, so leaving it out of the cache
                // has to follow from its status and not from an empty answer.
                results.append(QJsonObject{
                    {u"conversationId"_s, id},
                    {u"status"_s, id == groupIdOf(u"c"_s) ? u"FORBIDDEN"_s : u"OK"_s},
                    {u"items"_s, QJsonArray{textRecord(id, 7, kNow), textRecord(id, 8, kNow)}},
                    {u"hasMore"_s, true},
                    {u"myParticipantId"_s, u"me"_s},
                    {u"participants"_s, QJsonArray{QJsonObject{{u"participantId"_s, u"me"_s},
                                                               {u"participantType"_s, u"USER"_s}}}}});
            }
            return okData(QJsonObject{{u"results"_s, results}});
        };
        // The cards and the route must be in place by now, since the fake service answers from
        // them during this load.
        await(h.list->load());
    }
};

TEST_F(PrefetchTest, NewestFirstSkippingCachedAndOpenOnesAndTheTopIsSeeded) {
    h.cache.setOpen(groupIdOf(u"b"_s), true);
    EXPECT_EQ(prefetchTargets(h.list->groups(), h.cache, 50),
              (QStringList{dmIdOf(u"a"_s), groupIdOf(u"a"_s), groupIdOf(u"c"_s)}));
    // The limit cuts the list after sorting, so one slot goes to a's private chat at kNow, ahead
    // of a's group at kNow - 3'000.
    EXPECT_EQ(prefetchTargets(h.list->groups(), h.cache, 1), QStringList{dmIdOf(u"a"_s)});

    await(prefetchConversations(h.api->messages, h.cache, h.list->groups(), {.enabled = true, .pageSize = 15},
                                [this] { return h.userNo; }));
    ASSERT_EQ(pulls.size(), 1);
    EXPECT_EQ(pulls[0].value(u"limit"_s).toInt(), 15);
    EXPECT_TRUE(pulls[0].value(u"includeParticipants"_s).toBool());
    // The fake sends seqs 7 and 8 for each conversation, which gives two records here and a synced
    // seq of 8 below.
    EXPECT_EQ(h.cache.records(dmIdOf(u"a"_s)).size(), 2);
    EXPECT_EQ(h.cache.syncedSeq(groupIdOf(u"a"_s)), 8);
    EXPECT_TRUE(h.cache.hasParticipants(groupIdOf(u"a"_s)));
    EXPECT_FALSE(h.cache.isCached(groupIdOf(u"c"_s))); // refused
    EXPECT_FALSE(h.cache.isCached(groupIdOf(u"b"_s))); // open: the chat loads it
}

TEST_F(PrefetchTest, NothingIsSeededWhenOffFailedOrForAnotherUser) {
    await(prefetchConversations(h.api->messages, h.cache, h.list->groups(), {}, [this] { return h.userNo; }));
    EXPECT_TRUE(pulls.isEmpty());
    failPull = true;
    await(prefetchConversations(h.api->messages, h.cache, h.list->groups(), {.enabled = true}, [this] { return h.userNo; }));
    EXPECT_EQ(pulls.size(), 1);
    failPull = false;
    // The first call names the signed-in user and later calls name u2, as if the account changed
    // during the pull. The cache check afterwards covers all three runs, because they share one
    // cache.
    int calls = 0;
    await(prefetchConversations(h.api->messages, h.cache, h.list->groups(), {.enabled = true}, [&] {
        return ++calls == 1 ? h.userNo : u"u2"_s;
    }));
    EXPECT_TRUE(h.cache.cachedConversationIds().isEmpty());
}

} // namespace
