#include "core/inbox/inbox_list_model.h"
#include "core/inbox/island_list_cache.h"
#include "inbox_test_support.h"
#include "support/await.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kNow = 1'700'000'000'000;
const IslandListAccount kAva{u"https://api.test"_s, u"u1"_s};

QJsonArray cardsOf(const QStringList &spaceNos) {
    QJsonArray cards;
    qint64 at = kNow;
    for (const QString &spaceNo : spaceNos)
        cards.append(islandCard({.spaceNo = spaceNo, .lastMessageMs = at -= 1'000}));
    return cards;
}

QStringList spaceNosOf(const std::optional<QList<GroupSummary>> &groups) {
    QStringList out;
    for (const GroupSummary &g : groups.value_or(QList<GroupSummary>{}))
        out << g.spaceNo;
    return out;
}

class IslandListCacheTest : public ::testing::Test {
protected:
    ManualClock clock;
    MemoryKeyValueStore storage;
    IslandListCache cache{storage, clock};
};

// A burst of answers is written once, after the quiet spell, as the last
// one; it reads back only for the account it was kept for.
TEST_F(IslandListCacheTest, ABurstIsWrittenOnceAndReadsBackOnlyForItsAccount) {
    cache.remember(kAva, cardsOf({u"a"_s}));
    clock.advance(IslandListCache::kWriteQuietMs - 1);
    cache.remember(kAva, cardsOf({u"a"_s, u"b"_s}));
    clock.advance(IslandListCache::kWriteQuietMs - 1);
    EXPECT_TRUE(storage.entries().isEmpty());
    clock.advance(1);
    EXPECT_EQ(storage.entries().size(), 2); // the list and its head
    EXPECT_TRUE(storage.entries().contains(islandListCacheKey(kAva)));
    EXPECT_EQ(spaceNosOf(await(cache.read(kAva))), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(spaceNosOf(await(cache.readHead(kAva))), (QStringList{u"a"_s, u"b"_s}));

    for (const IslandListAccount &other : {IslandListAccount{kAva.apiOrigin, u"u2"_s},
                                           IslandListAccount{u"https://other.test"_s, kAva.userNo}})
        EXPECT_FALSE(await(cache.read(other)).has_value()) << other.userNo.toStdString();
}

QStringList numbered(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << u"s%1"_s.arg(i, 3, 10, QChar(u'0'));
    return out;
}

// The head is the list's first islands; a prefetch is what the next read of
// its account gets, once, and never another account's or a forgotten one's.
TEST_F(IslandListCacheTest, TheHeadIsTheFirstIslandsAndAPrefetchServesOneRead) {
    const QStringList all = numbered(int(IslandListCache::kHeadIslands) + 10);
    cache.remember(kAva, cardsOf(all));
    clock.advance(IslandListCache::kWriteQuietMs);
    EXPECT_EQ(spaceNosOf(await(cache.readHead(kAva))), all.mid(0, IslandListCache::kHeadIslands));

    cache.prefetch(kAva);
    await(storage.set(islandListCacheKey(kAva), QString::fromUtf8(islandListText(cardsOf({u"x"_s}), 1 << 20))));
    EXPECT_EQ(spaceNosOf(await(cache.readHead(kAva))), all.mid(0, IslandListCache::kHeadIslands));
    EXPECT_EQ(spaceNosOf(await(cache.read(kAva))), all);
    EXPECT_EQ(spaceNosOf(await(cache.read(kAva))), QStringList{u"x"_s}); // read from the store again

    cache.prefetch(kAva);
    EXPECT_FALSE(await(cache.read({kAva.apiOrigin, u"u2"_s})).has_value());
    cache.forget(kAva.userNo);
    drainEvents();
    EXPECT_FALSE(await(cache.read(kAva)).has_value());
    EXPECT_FALSE(await(cache.readHead(kAva)).has_value());
}

// Sign-out or another account: every list of the user goes, also the one
// still waiting to be written; other users' lists stay.
TEST_F(IslandListCacheTest, ForgettingAUserDropsItsListsAndItsPendingWrite) {
    const IslandListAccount elsewhere{u"https://other.test"_s, kAva.userNo};
    const IslandListAccount ben{kAva.apiOrigin, u"u2"_s};
    for (const IslandListAccount &account : {elsewhere, ben}) {
        cache.remember(account, cardsOf({u"a"_s}));
        clock.advance(IslandListCache::kWriteQuietMs);
    }
    cache.remember(kAva, cardsOf({u"b"_s}));
    cache.forget(kAva.userNo);
    clock.advance(IslandListCache::kWriteMaxWaitMs);
    drainEvents();
    for (const QString &key : storage.entries().keys())
        EXPECT_TRUE(key.startsWith(islandListCacheKey(ben))) << key.toStdString();
    EXPECT_FALSE(storage.entries().isEmpty());
}

// Whatever was kept and does not read as an answer is dropped without a
// word: nothing is drawn and the next start does not try it again.
TEST_F(IslandListCacheTest, AListThatDoesNotReadIsDropped) {
    QJsonObject badCard = islandCard({.spaceNo = u"a"_s});
    badCard.remove(u"spaceNo"_s);
    const struct {
        const char *what;
        QString text;
    } cases[] = {
        {"not JSON", u"[{\"spaceNo\":"_s},
        {"not an array", u"{\"items\":[]}"_s},
        {"a card without its number", QString::fromUtf8(QJsonDocument(QJsonArray{badCard}).toJson())},
        {"too large", u"["_s + QString(IslandListCache::kMaxBytes, u' ') + u"]"_s},
    };
    for (const auto &c : cases) {
        await(storage.set(islandListCacheKey(kAva), c.text));
        EXPECT_FALSE(await(cache.read(kAva)).has_value()) << c.what;
        drainEvents();
        EXPECT_FALSE(storage.entries().contains(islandListCacheKey(kAva))) << c.what;
    }
    storage.setFailure(u"disk gone"_s);
    EXPECT_FALSE(await(cache.read(kAva)).has_value());
}

// A list too long for the byte bound keeps its first cards, as many as fit.
TEST(IslandListText, KeepsTheFirstCardsThatFitTheBound) {
    const QJsonArray cards = cardsOf({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s});
    const qsizetype one = QJsonDocument(QJsonArray{cards[0]}).toJson(QJsonDocument::Compact).size();
    const QByteArray text = islandListText(cards, 3 * one + 2);
    EXPECT_LE(text.size(), 3 * one + 2);
    const QJsonArray kept = QJsonDocument::fromJson(text).array();
    ASSERT_GE(kept.size(), 2);
    for (qsizetype i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], cards[i]);
    EXPECT_EQ(islandListText(cards, 1 << 20), QJsonDocument(cards).toJson(QJsonDocument::Compact));
}

// A first load with a kept list: its rows show (ready) before the service
// answers, and the answer then comes in as row operations on them.
class KeptListLoadTest : public ::testing::Test {
protected:
    InboxHarness h;
    IslandListCache cache{h.storage, h.clock};
    std::unique_ptr<ConversationListStore> list;

    void SetUp() override {
        h.transport.respond = nullptr; // the test answers
        list = std::make_unique<ConversationListStore>(ConversationListDeps{
            .groups = h.groups.get(),
            .clock = &h.clock,
            .currentUserNo = [this] { return h.userNo; },
            .keptList = [this] { return cache.read({kAva.apiOrigin, h.userNo}); },
            .keptHead = [this] { return cache.readHead({kAva.apiOrigin, h.userNo}); }});
        cache.remember(kAva, cardsOf({u"a"_s, u"b"_s, u"c"_s}));
        clock().advance(IslandListCache::kWriteQuietMs);
    }
    ManualClock &clock() { return h.clock; }
    QStringList order() const {
        QStringList out;
        for (const InboxEntry &e : list->entries())
            out << e.group.spaceNo;
        return out;
    }
    void answer(const QJsonArray &cards) {
        ASSERT_TRUE(waitUntil([&] { return !h.transport.pending.isEmpty(); }));
        h.transport.pending.takeFirst()->reply.resolve(okData(cards));
    }
};

TEST_F(KeptListLoadTest, KeptRowsShowFirstAndTheAnswerMovesThemWithoutAReset) {
    InboxListModel model(*list, h.clock, {});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    auto loading = list->load();
    ASSERT_TRUE(waitUntil([&] { return list->status() == ConversationListStatus::Ready; }));
    EXPECT_EQ(order(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(inserts.count(), 1);

    QJsonArray fresh = cardsOf({u"a"_s, u"c"_s, u"d"_s});
    fresh[1] = islandCard({.spaceNo = u"c"_s, .lastMessageMs = kNow, .unread = 2});
    answer(fresh);
    await(std::move(loading));
    EXPECT_EQ(order(), (QStringList{u"c"_s, u"a"_s, u"d"_s}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removes.count(), 1); // b
    EXPECT_EQ(moves.count(), 1);   // c to the top
    EXPECT_EQ(inserts.count(), 2); // d
    EXPECT_EQ(model.index(0).data(InboxListModel::SpaceNoRole).toString(), u"c"_s);
}

// A long kept list: its head is drawn first, then the rest comes in below it
// as one insert; the answer then merges in place.
TEST_F(KeptListLoadTest, TheHeadIsDrawnFirstAndTheRestFollowsBelowIt) {
    const QStringList all = numbered(int(IslandListCache::kHeadIslands) + 10);
    cache.remember(kAva, cardsOf(all));
    clock().advance(IslandListCache::kWriteQuietMs);
    InboxListModel model(*list, h.clock, {});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    auto loading = list->load();
    ASSERT_TRUE(waitUntil([&] { return order().size() == all.size(); }));
    EXPECT_EQ(order(), all);
    ASSERT_EQ(inserts.count(), 2);
    EXPECT_EQ(inserts[0].at(1).toInt(), 0);
    EXPECT_EQ(inserts[0].at(2).toInt(), IslandListCache::kHeadIslands - 1);
    EXPECT_EQ(inserts[1].at(1).toInt(), IslandListCache::kHeadIslands);
    answer(cardsOf(all));
    await(std::move(loading));
    EXPECT_EQ(order(), all);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserts.count(), 2);
}

// Offline: a load that fails keeps the kept rows rather than an error,
// whether they were drawn before the failure came or only after it.
TEST_F(KeptListLoadTest, AFailedLoadKeepsTheKeptRows) {
    for (const bool failAtOnce : {false, true}) {
        list->reset();
        h.groups->invalidate();
        h.transport.respond = nullptr;
        if (failAtOnce)
            h.transport.respond = [](const TransportRequest &) { return failData(503, 1); };
        auto loading = list->load();
        if (!failAtOnce) {
            ASSERT_TRUE(waitUntil([&] { return list->status() == ConversationListStatus::Ready; }));
            ASSERT_TRUE(waitUntil([&] { return !h.transport.pending.isEmpty(); }));
            h.transport.pending.takeFirst()->reply.resolve(failData(503, 1));
        }
        await(std::move(loading));
        EXPECT_TRUE(h.groups->error()) << failAtOnce;
        EXPECT_EQ(list->status(), ConversationListStatus::Ready) << failAtOnce;
        EXPECT_EQ(order(), (QStringList{u"a"_s, u"b"_s, u"c"_s})) << failAtOnce;
        EXPECT_FALSE(list->failure()) << failAtOnce;
    }

    // Nothing kept for this account: the failure, and what it was.
    h.userNo = u"another"_s;
    list->reset();
    h.groups->invalidate();
    await(list->load());
    EXPECT_EQ(list->status(), ConversationListStatus::Error);
    EXPECT_TRUE(list->entries().isEmpty());
    EXPECT_TRUE(list->failure());
}

} // namespace
