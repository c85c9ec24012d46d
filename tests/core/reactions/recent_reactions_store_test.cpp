/*
 * Covers the store that keeps recent reactions per environment and user. Uses are recorded under
 * one scope, the scope is switched, and new stores on the same storage then read the list back,
 * once with the read held open while another use is recorded.
 */
#include "core/reactions/recent_reactions_store.h"

#include "core/reactions/held_reads.h"
#include "core/time/manual_clock.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

QStringList idsOf(const QList<RecentReaction> &entries) {
    QStringList out;
    for (const auto &entry : entries)
        out << entry.reactionTypeId;
    return out;
}

TEST(RecentReactionsStore, KeptPerScopeAndAUseDuringTheReadIsLaidOverTheStoredList) {
    ManualClock clock;
    test::HeldReads storage;
    // Released up front, so reads in the first part finish without waiting.
    storage.released.resolve();
    {
        RecentReactionsStore store(storage, clock);
        test::await(store.setScope(u"prod"_s, u"1"_s));
        store.record(u"star"_s);
        store.record(u"star"_s);
        clock.advance(1000);
        store.record(u"sun"_s);
        test::await(store.setScope(u"prod"_s, u"2"_s));
        EXPECT_TRUE(store.ranked().isEmpty()) << "another user's list is not this one's";
    }
    storage.released = Deferred<>();
    RecentReactionsStore store(storage, clock);
    auto reading = store.setScope(u"prod"_s, u"1"_s);
    clock.advance(1000);
    store.record(u"snow"_s); // before the stored list arrived
    storage.released.resolve();
    test::await(std::move(reading));
    // Star has two uses, about 2 after a few seconds. Snow and sun have one each, and snow is a
    // second newer.
    EXPECT_EQ(idsOf(store.ranked()), (QStringList{u"star"_s, u"snow"_s, u"sun"_s}));

    RecentReactionsStore again(storage, clock);
    test::await(again.setScope(u"prod"_s, u"1"_s));
    EXPECT_EQ(idsOf(again.ranked()), (QStringList{u"star"_s, u"snow"_s, u"sun"_s})) << "the merged list was stored";
}

} // namespace
} // namespace plix
