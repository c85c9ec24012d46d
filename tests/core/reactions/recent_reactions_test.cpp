/*
 * Checks the pure functions behind the recent reactions list: weights that fade with time,
 * ranking, recording a use, filling the quick row, and the stored JSON form. Every call gets its
 * time as an argument, so the results do not depend on the real clock. Lists are passed in and
 * returned as new values, which lets the helpers chain one recording into the next.
 */
#include "core/reactions/recent_reactions.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Milliseconds, the unit of lastUsedAt.
constexpr qint64 kDay = 86'400'000;
constexpr qint64 kNow = 1'800'000'000'000;

QStringList idsOf(const QList<RecentReaction> &entries) {
    QStringList out;
    for (const auto &entry : entries)
        out << entry.reactionTypeId;
    return out;
}

// All uses fall on the same instant, so nothing decays between them and a new entry ends with a
// weight equal to times.
QList<RecentReaction> recordTimes(QList<RecentReaction> entries, const QString &id, int times, qint64 at) {
    for (int i = 0; i < times; ++i)
        entries = recordRecentReaction(std::move(entries), id, at);
    return entries;
}

TEST(RecentReactions, DecayedWeightHalvesEveryFourteenDaysAndToleratesBadInput) {
    // With a half-life of 14 days, a weight of 4 reads 2 after 14 days and 1 after 28. A weight
    // that is not finite and positive counts as one use instead of spoiling the ranking.
    const struct {
        const char *name;
        RecentReaction entry;
        double expected;
    } cases[] = {
        {"now", {u"a"_s, 4, kNow}, 4},
        {"one half-life", {u"a"_s, 4, kNow - 14 * kDay}, 2},
        {"two half-lives", {u"a"_s, 4, kNow - 28 * kDay}, 1},
        {"used in the future counts as now", {u"a"_s, 3, kNow + 5 * kDay}, 3},
        {"infinite weight reads 1", {u"a"_s, std::numeric_limits<double>::infinity(), kNow}, 1},
        {"NaN weight reads 1", {u"a"_s, std::nan(""), kNow}, 1},
        {"zero weight reads 1", {u"a"_s, 0, kNow}, 1},
        {"negative weight reads 1", {u"a"_s, -2, kNow}, 1},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(decayedWeight(c.entry, kNow), c.expected, 1e-9) << c.name;
}

TEST(RecentReactions, RankingFollowsDecayedWeightThenRecencyThenCatalogOrder) {
    // Ten uses four weeks ago (2.5 now) beat two uses today (about 2).
    auto entries = recordTimes({}, u"old_habit"_s, 10, kNow - 28 * kDay);
    entries = recordTimes(std::move(entries), u"today"_s, 2, kNow);
    EXPECT_EQ(idsOf(rankRecentReactions(entries, kNow)), (QStringList{u"old_habit"_s, u"today"_s}));
    EXPECT_NEAR(decayedWeight(rankRecentReactions(entries, kNow).first(), kNow), 2.5, 0.01);

    // In the first case both uses lie ahead of now, so neither decays and the weights tie at 1;
    // the raw times still decide, and b is 1000 ms later. In the second, z is missing from the
    // catalog and goes behind the listed types.
    const struct {
        const char *name;
        QList<RecentReaction> entries;
        QStringList catalog;
        QStringList expected;
    } cases[] = {
        {"equal weight: the more recent first (future uses count as now)",
         {{u"a"_s, 1, kNow + 1000}, {u"b"_s, 1, kNow + 2000}},
         {},
         {u"b"_s, u"a"_s}},
        {"equal weight and time: catalog order",
         {{u"z"_s, 1, kNow}, {u"y"_s, 1, kNow}, {u"x"_s, 1, kNow}},
         {u"x"_s, u"y"_s},
         {u"x"_s, u"y"_s, u"z"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(idsOf(rankRecentReactions(c.entries, kNow, c.catalog)), c.expected) << c.name;
}

TEST(RecentReactions, RecordingAddsOneToTheDecayedWeightAndKeepsSixtyFour) {
    // The stored 2 has faded to 1 after one half-life, and the new use brings it back to 2.
    auto entries = recordRecentReaction({{u"a"_s, 2, kNow - 14 * kDay}}, u"a"_s, kNow);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_NEAR(entries.first().weight, 2.0, 1e-9);
    EXPECT_EQ(entries.first().lastUsedAt, kNow);

    QList<RecentReaction> many;
    // Seventy different types, one millisecond apart, overflow the cap. Each has a single use, so
    // age decides which ones drop out.
    for (int i = 0; i < 70; ++i)
        many = recordRecentReaction(std::move(many), u"t%1"_s.arg(i), kNow + i);
    ASSERT_EQ(many.size(), kMaxRecentReactions);
    EXPECT_EQ(many.first().reactionTypeId, u"t69"_s);
    EXPECT_FALSE(idsOf(many).contains(u"t0"_s)) << "the least recent of equal weights go";
}

TEST(RecentReactions, QuickRowTakesOfferedRecentTypesThenFillsFromTheCatalog) {
    QList<ImReactionOption> offered;
    for (const QString &id : {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s})
        offered.append({.id = id});
    // "gone" ranks second but is no longer offered, so it is skipped. The row starts with g and c,
    // then takes a, b, d and e from the catalog, passing over c because it is already in, and
    // stops at six.
    const QList<RecentReaction> ranked{{u"g"_s, 5, kNow}, {u"gone"_s, 4, kNow}, {u"c"_s, 3, kNow}};
    EXPECT_EQ(quickReactionTypes(ranked, offered),
              (QStringList{u"g"_s, u"c"_s, u"a"_s, u"b"_s, u"d"_s, u"e"_s}));
    // With fewer offered types than places the row is simply shorter.
    EXPECT_EQ(quickReactionTypes({}, offered.mid(0, 2)), (QStringList{u"a"_s, u"b"_s}));
}

TEST(RecentReactions, StoredEntriesAreCleanedOnRead) {
    const auto stored = QJsonDocument::fromJson(R"([
        {"reactionTypeId": "a", "weight": 2, "lastUsedAt": 5},
        {"reactionTypeId": "a", "weight": 9, "lastUsedAt": 6},
        {"reactionTypeId": "b", "weight": -1, "lastUsedAt": 7},
        {"reactionTypeId": "c", "weight": "x", "lastUsedAt": 8},
        {"reactionTypeId": "", "weight": 1, "lastUsedAt": 8},
        {"reactionTypeId": "d", "weight": 1},
        {"weight": 1, "lastUsedAt": 8},
        "junk"
    ])").array();
    // Three of eight entries survive. The first "a" wins over its duplicate, and unusable weights
    // become 1. An empty or missing id, a missing time or a value that is no object drops the
    // entry.
    EXPECT_EQ(readRecentReactions(stored),
              (QList<RecentReaction>{{u"a"_s, 2, 5}, {u"b"_s, 1, 7}, {u"c"_s, 1, 8}}));
    const QList<RecentReaction> kept{{u"a"_s, 1.5, 12}};
    EXPECT_EQ(readRecentReactions(writeRecentReactions(kept)), kept);
    // The colon between environment and user is percent-encoded in this key.
    EXPECT_EQ(recentReactionsKey(u"prod"_s, u"42"_s), u"@plix/recent_message_reactions_v1:prod%3A42"_s);
}

} // namespace
} // namespace plix
