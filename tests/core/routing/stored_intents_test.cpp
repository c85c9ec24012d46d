// Group-invite and dock-landing intents kept across restarts.
#include "core/async/deferred.h"
#include "core/errors/error.h"
#include "core/routing/dock_landing_intent.h"
#include "core/routing/group_invite_intent.h"
#include "core/storage/memory_key_value_store.h"
#include "core/time/manual_clock.h"
#include "support/await.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::await;

constexpr qint64 kHour = 3'600'000;
// The shortest change makes it invalid: cut to 42 characters, or with a slash as the 43rd, it is
// rejected below.
const QString kToken = QString(43, u'T');

// The key-value store and clock outlive the intent stores made in each test, so a second intent
// store over the same pair stands for the app after a restart.
class GroupInviteIntentTest : public ::testing::Test {
protected:
    MemoryKeyValueStore kv;
    ManualClock clock;

    // Writes the record directly, past stash() and its checks, so hydration can be given content
    // that stash() would refuse.
    void storeRaw(const QJsonObject &value) {
        await(kv.set(kPendingGroupInviteKey, QString::fromUtf8(QJsonDocument(value).toJson())));
    }
    std::optional<QString> stored() { return await(kv.get(kPendingGroupInviteKey)); }
};

TEST_F(GroupInviteIntentTest, SurvivesARestartForADay) {
    {
        GroupInviteIntentStore first(kv, clock);
        ASSERT_TRUE(first.stash({kToken, u"us"_s}));
        // stash() returns a plain bool, so flushed() is what waits for its write. Without it the
        // second store could read before the record is there.
        await(first.flushed());
    }
    clock.advance(23 * kHour);
    GroupInviteIntentStore second(kv, clock);
    await(second.hydrate());
    ASSERT_TRUE(second.pending());
    EXPECT_EQ(second.consume(), (GroupInvite{kToken, u"us"_s}));
    // Consuming also clears the stored copy, which would otherwise bring the invite back at the
    // next start.
    await(second.flushed());
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(GroupInviteIntentTest, HydrationDropsWhatIsNotAFreshValidInvite) {
    const qint64 now = clock.wallMs();
    // In order: 25 hours old, a minute in the future, a time that is not a number, a token one
    // character short, a token with a forbidden character, and an unaccepted region.
    const QJsonObject rejected[] = {
        {{u"token"_s, kToken}, {u"at"_s, double(now - 25 * kHour)}},
        {{u"token"_s, kToken}, {u"at"_s, double(now + 60'000)}},
        {{u"token"_s, kToken}, {u"at"_s, u"yesterday"_s}},
        {{u"token"_s, kToken.left(42)}, {u"at"_s, double(now)}},
        {{u"token"_s, kToken.left(42) + u"/"_s}, {u"at"_s, double(now)}},
        {{u"token"_s, kToken}, {u"region"_s, u"eu"_s}, {u"at"_s, double(now)}},
    };
    for (const QJsonObject &value : rejected) {
        SCOPED_TRACE(QJsonDocument(value).toJson().toStdString());
        storeRaw(value);
        GroupInviteIntentStore store(kv, clock);
        await(store.hydrate());
        EXPECT_EQ(store.pending(), std::nullopt);
        // A rejected record is removed from storage as well, not merely ignored, and that removal
        // has to finish before the check.
        await(store.flushed());
        EXPECT_EQ(stored(), std::nullopt);
    }
}

TEST_F(GroupInviteIntentTest, AStashOrConsumeDuringHydrationWins) {
    storeRaw({{u"token"_s, kToken}, {u"at"_s, double(clock.wallMs())}});
    GroupInviteIntentStore store(kv, clock);
    // The task is held without awaiting it, so the stash falls between the start of hydration and
    // its end. The stored token must not replace the newer one when hydration finishes.
    auto hydrating = store.hydrate();
    const QString newer = QString(43, u'n');
    ASSERT_TRUE(store.stash({newer, std::nullopt}));
    await(std::move(hydrating));
    EXPECT_EQ(store.pending()->invite.token, newer);
}

TEST_F(GroupInviteIntentTest, ConsumedInviteIsNotStashedAgainFromTheClipboard) {
    GroupInviteIntentStore store(kv, clock);
    ASSERT_TRUE(store.stash({kToken, std::nullopt}));
    ASSERT_TRUE(store.consume());
    // The source decides here: the clipboard may still hold an invite already used, while opening
    // a link again is a new act. A malformed token is refused whatever its history.
    EXPECT_FALSE(store.stash({kToken, std::nullopt}, u"clipboard"_s));
    EXPECT_TRUE(store.stash({kToken, std::nullopt}, u"link"_s));
    EXPECT_FALSE(store.stash({kToken.left(10), std::nullopt}));
}

TEST_F(GroupInviteIntentTest, AnInviteOlderThanADayIsNotFollowed) {
    GroupInviteIntentStore store(kv, clock);
    ASSERT_TRUE(store.stash({kToken, std::nullopt}));
    // Exactly 24 hours is already too old, whereas the 23 hours used above still pass.
    clock.advance(24 * kHour);
    EXPECT_EQ(store.consume(), std::nullopt);
}

TEST(DockLandingIntentTest, AcceptedOnlyWhileDockLandingIsEnabled) {
    MemoryKeyValueStore kv;
    ManualClock clock;
    // The guard captures this by reference, so flipping it changes the answer of stores that
    // already exist.
    bool enabled = false;
    const DockLanding landing{u"post"_s, u"d1"_s, u"t9"_s, std::nullopt, u"link"_s, 0};
    {
        DockLandingIntentStore store(kv, clock, [&] { return enabled; });
        EXPECT_FALSE(store.stash(landing));
        enabled = true;
        // Refused with the guard open, so it is the dock id itself that fails the check.
        EXPECT_FALSE(store.stash({u"post"_s, u"../x"_s, std::nullopt, std::nullopt, u"link"_s, 0}));
        ASSERT_TRUE(store.stash(landing));
        await(store.flushed());
    }
    clock.advance(kHour);
    DockLandingIntentStore restarted(kv, clock, [&] { return enabled; });
    await(restarted.hydrate());
    ASSERT_TRUE(restarted.pending());
    EXPECT_EQ(restarted.pending()->dockId, u"d1"_s);
    // consume() asks the guard again: a landing restored while it was enabled is not followed once
    // it is disabled.
    enabled = false;
    EXPECT_EQ(restarted.consume(), std::nullopt);
}

// A store whose reads wait until the test lets them finish.
class HeldKeyValueStore final : public KeyValueStore {
public:
    MemoryKeyValueStore memory;
    Deferred<> release;
    int heldReads = 0;

    QCoro::Task<std::optional<QString>> get(QString key) override {
        // Counted before the wait, so a test can see that a read has begun although it has not
        // returned. Writes and removals are not held.
        ++heldReads;
        co_await release;
        co_return co_await memory.get(key);
    }
    QCoro::Task<> set(QString key, QString value) override { return memory.set(key, value); }
    QCoro::Task<> remove(QString key) override { return memory.remove(key); }
    QCoro::Task<QStringList> keys(QString prefix) override { return memory.keys(prefix); }
    QCoro::Task<> removeMany(QStringList keys) override { return memory.removeMany(keys); }
};

// The store goes (the guard with it) while its hydration waits for the
// storage: the hydration ends with AbortError, and the late read touches
// nothing of the store.
template<typename Store, typename... Extra>
void expectHydrationEndsWithItsStore(const QString &key, const QJsonObject &stored, Extra... extra) {
    HeldKeyValueStore kv;
    ManualClock clock;
    // Goes to the inner store, so the setup neither waits for `release` nor counts as a held read.
    await(kv.memory.set(key, QString::fromUtf8(QJsonDocument(stored).toJson())));
    auto store = std::make_unique<Store>(kv, clock, extra...);
    auto hydrating = store->hydrate();
    // Proves that hydration is already suspended inside the read. Destroying the store before that
    // point would test a different case.
    ASSERT_EQ(kv.heldReads, 1);
    store.reset();
    // Released only after the store is gone, so the read resumes with its owner already destroyed.
    kv.release.resolve();
    EXPECT_THROW(await(std::move(hydrating)), AbortError);
    // Lets queued continuations run while the key-value store and clock still exist. The record
    // must remain for the next start.
    test::drainEvents();
    EXPECT_TRUE(kv.memory.entries().contains(key));
}

TEST(StoredIntentLifetimeTest, HydrationEndsWithItsStore) {
    // The helper makes a clock of its own, so this relies on two default-constructed clocks
    // starting at the same time, which keeps the record fresh.
    const double now = double(ManualClock().wallMs());
    {
        SCOPED_TRACE("group invite");
        expectHydrationEndsWithItsStore<GroupInviteIntentStore>(kPendingGroupInviteKey,
                                                                {{u"token"_s, kToken}, {u"at"_s, now}});
    }
    {
        SCOPED_TRACE("dock landing");
        expectHydrationEndsWithItsStore<DockLandingIntentStore>(
            kDockLandingKey,
            {{u"page"_s, u"dock"_s}, {u"dockId"_s, u"d1"_s}, {u"source"_s, u"link"_s}, {u"at"_s, now}},
            std::function<bool()>([] { return true; }));
    }
}

// A market without docks never lands on one; in cn the launch configuration
// decides, so until it answered the guard waits.
TEST(DockLandingIntentTest, TheMarketDecidesBeforeTheLaunchConfiguration) {
    // An optional holding false is a decision, while nullopt means undecided. Code that tests only
    // for a true value would confuse the two.
    EXPECT_EQ(marketDockLanding(Market::Overseas), std::optional(false));
    EXPECT_EQ(marketDockLanding(Market::Cn), std::nullopt);
}

} // namespace
} // namespace plix
