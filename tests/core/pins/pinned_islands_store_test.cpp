/*
 * Checks the store that shows pinned islands at once and brings them in line with the service
 * afterwards. A refresh reads the service's snapshot and settles the mode: Cloud once the service
 * has answered, or Legacy on the device while the endpoint is missing. Pin changes are shown
 * first, sent one at a time with the last known revision, and kept in the device cache while their
 * outcome is unknown. The tests steer this by scripting faults, holding calls, changing pins on
 * the service's side and replacing the store over the same storage to act out a restart.
 */
#include "core/pins/pinned_islands_store.h"

#include "core/pins/pinned_islands_cache.h"
#include "core/storage/memory_key_value_store.h"
#include "fake_pins_service.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::FakePinsService;

const QString kOrigin = u"https://api.plix.test"_s;

class PinnedIslandsStoreTest : public ::testing::Test {
protected:
    FakePinsService service;
    MemoryKeyValueStore storage;
    PinsContext context{kOrigin, u"u1"_s};
    // Initialised last, because makeStore() hands the store the three members above.
    std::unique_ptr<PinnedIslandsStore> store = makeStore();

    // A second call acts as a restart: what the old store had in memory is gone, while the storage
    // and the service keep their state. The context is read through a callback, so a change of
    // account also reaches a store that already exists.
    std::unique_ptr<PinnedIslandsStore> makeStore() {
        return std::make_unique<PinnedIslandsStore>(service, storage, [this] { return context; });
    }
    const PinnedIslandsState &state() const { return store->state(); }
    QSet<QString> pinned() const { return state().pinned; }
    // Starts the action, lets every held call through and waits for it.
    template<typename T>
    T run(QCoro::Task<T> task) {
        // Switched off before the release, so calls the action makes afterwards, such as a read
        // after a conflict, go through as well instead of waiting forever.
        service.holding = false;
        service.releaseAll();
        return test::await(std::move(task));
    }
    // Waits until no request or sync is under way, so a test does not end in the middle of one.
    void settle() { test::waitUntil([this] { return !state().busy && !state().syncing; }); }
    QString cloudCache() const {
        return storage.entries().value(cloudPinnedIslandsStorageKey(context.apiOrigin, context.userNo));
    }
};

TEST_F(PinnedIslandsStoreTest, ActionsWaitForTheFirstSnapshotAndNoChangeSendsNothing) {
    test::await(store->hydrate());
    EXPECT_TRUE(state().hydrated);
    EXPECT_EQ(state().mode, PinsMode::Unknown);
    EXPECT_FALSE(canChangePins(state())); // hydrated, but nothing known yet
    // Before the first snapshot the store has no revision to base a change on, so the pin is
    // ignored.
    test::await(store->setPin(u"c1"_s, true));
    EXPECT_TRUE(service.calls.isEmpty());

    service.pins = {4, {u"c1"_s}};
    ASSERT_TRUE(test::await(store->refresh()));
    EXPECT_EQ(state().mode, PinsMode::Cloud);
    EXPECT_EQ(state().revision, 4);
    EXPECT_TRUE(canChangePins(state()));
    // "c1" is already pinned and the second id is empty, so neither call has anything to send.
    test::await(store->setPin(u"c1"_s, true));
    test::await(store->setPin(u""_s, true));
    EXPECT_EQ(service.updates(), 0);
}

TEST_F(PinnedIslandsStoreTest, QuickPinsGoOutOneAtATimeEachOnThePreviousAnswersRevision) {
    ASSERT_TRUE(test::await(store->refresh()));
    service.holding = true;
    QStringList order;
    // Notes the number of pins at each change of the set, so "1", "2", "3" means each pin was
    // shown on its own. A pin that vanished and came back on confirmation would add entries.
    QObject::connect(store.get(), &PinnedIslandsStore::pinnedChanged, store.get(),
                     [&] { order << QString::number(pinned().size()); });
    auto first = store->setPin(u"a"_s, true);
    auto second = store->setPin(u"b"_s, true);
    auto third = store->setPin(u"c"_s, true);
    // Shown at once, though only one request is out.
    EXPECT_EQ(pinned(), (QSet<QString>{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(order, (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    // ...and each shows as pending until the service confirmed it.
    EXPECT_EQ(state().unconfirmed, (QSet<QString>{u"a"_s, u"b"_s, u"c"_s}));
    // Gives a second request the chance to go out; one is sent and the other two wait for its
    // answer.
    test::drainEvents();
    EXPECT_EQ(service.updates(), 1);
    // The next update appears only after the one before it was answered, so each turn waits for it
    // and then releases it.
    for (int sent = 1; sent <= 3; ++sent) {
        ASSERT_TRUE(test::waitUntil([&] { return service.updates() == sent; }));
        service.releaseAll();
    }
    test::await(std::move(first));
    test::await(std::move(second));
    test::await(std::move(third));
    // Each accepted change raises the revision by one, and the next request carries the new value:
    // 0, 1, 2, which leaves the service at 3.
    EXPECT_EQ(service.expectedRevisions(), (QList<qint64>{0, 1, 2}));
    EXPECT_EQ(state().revision, 3);
    EXPECT_EQ(state().error, PinsError::None);
    EXPECT_FALSE(state().uncertain);
    EXPECT_EQ(order.size(), 3); // confirmations moved nothing on screen
    EXPECT_TRUE(state().unconfirmed.isEmpty());
}

TEST_F(PinnedIslandsStoreTest, ConflictShowsTheServicesPinsDropsTheQueueAndSaysSo) {
    ASSERT_TRUE(test::await(store->refresh()));
    // The store still holds revision 0, so its change for "a" will be answered with 409.
    service.changeElsewhere(u"other"_s, true); // revision 1, unknown here
    service.holding = true;
    auto change = store->setPin(u"a"_s, true);
    auto queued = store->setPin(u"b"_s, true);
    EXPECT_EQ(pinned(), (QSet<QString>{u"a"_s, u"b"_s}));
    // The refusal carries no snapshot, so the store has to read the service again to show "other".
    // run() lets that read through too.
    run(std::move(change));
    test::await(std::move(queued));
    EXPECT_EQ(service.updates(), 1); // b was based on a state that is gone
    EXPECT_EQ(pinned(), QSet<QString>{u"other"_s});
    EXPECT_EQ(state().error, PinsError::Conflict);
    EXPECT_EQ(state().revision, 1);
    EXPECT_FALSE(state().uncertain);
    EXPECT_TRUE(canChangePins(state()));
}

TEST_F(PinnedIslandsStoreTest, FailedChangeIsKeptAcrossARestartAndResentByTheNextRefresh) {
    ASSERT_TRUE(test::await(store->refresh()));
    // The change and the read-back both fail: the outcome is unknown.
    service.scripts = {{FakePinsService::Fault::Network}, {FakePinsService::Fault::Network}};
    // The pin stays on screen, marked unconfirmed, because without an answer the store cannot tell
    // whether the change took effect.
    test::await(store->setPin(u"a"_s, true));
    EXPECT_EQ(pinned(), QSet<QString>{u"a"_s});
    EXPECT_EQ(state().unconfirmed, QSet<QString>{u"a"_s});
    EXPECT_TRUE(state().uncertain);
    EXPECT_EQ(state().error, PinsError::Unconfirmed);

    // The old store is destroyed before the new one is made, so what the new one shows can come
    // only from storage.
    store.reset();
    store = makeStore();
    // This reads the device cache alone. The set, the mode and the open change are all back before
    // the service is asked.
    test::await(store->hydrate());
    EXPECT_EQ(pinned(), QSet<QString>{u"a"_s});
    EXPECT_EQ(state().unconfirmed, QSet<QString>{u"a"_s});
    EXPECT_EQ(state().mode, PinsMode::Cloud);
    EXPECT_TRUE(state().uncertain);
    EXPECT_EQ(state().error, PinsError::Unconfirmed);

    ASSERT_TRUE(test::await(store->refresh()));
    // The first attempt, which failed, and the one sent again. Revision 1 on the service shows
    // that just one of them took effect.
    EXPECT_EQ(service.updates(), 2);
    EXPECT_EQ(service.pins, (IslandPinsSnapshot{1, {u"a"_s}}));
    EXPECT_EQ(state().error, PinsError::None);
    EXPECT_FALSE(state().uncertain);
    // The confirmed change is gone from the cache as well, so another restart would not send it
    // again.
    EXPECT_EQ(decodeCloudPinsCache(cloudCache())->pending, std::nullopt);
    EXPECT_TRUE(state().unconfirmed.isEmpty());
}

TEST_F(PinnedIslandsStoreTest, ChangeWhoseAnswerWasLostIsConfirmedByTheNextReadNotSentTwice) {
    ASSERT_TRUE(test::await(store->refresh()));
    // The service applies the change, but its answer is lost, and then the read-back fails too. To
    // the store this looks the same as a change that never arrived.
    service.scripts = {{FakePinsService::Fault::LostAnswer}, {FakePinsService::Fault::Network}};
    test::await(store->setPin(u"a"_s, true));
    EXPECT_EQ(state().error, PinsError::Unconfirmed);
    store = makeStore();
    ASSERT_TRUE(test::await(store->refresh()));
    // The read after the restart already contains "a", which confirms the change, so no second
    // update is sent.
    EXPECT_EQ(service.updates(), 1);
    EXPECT_EQ(pinned(), QSet<QString>{u"a"_s});
    EXPECT_EQ(state().error, PinsError::None);
}

// An answer with one of these statuses settles the outcome: the change is taken back and not kept
// for another try, unlike after a network error.
TEST_F(PinnedIslandsStoreTest, DefiniteRefusalDropsTheChange) {
    const struct {
        int status;
        PinsError error;
    } cases[] = {{400, PinsError::Failed}, {403, PinsError::Failed}, {409, PinsError::Conflict}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        // All rows share one store, so each begins with a successful refresh. The refused changes
        // leave the service without pins.
        ASSERT_TRUE(test::await(store->refresh()));
        service.scripts = {{FakePinsService::Fault::Status, c.status}};
        test::await(store->setPin(u"a"_s, true));
        EXPECT_TRUE(pinned().isEmpty());
        EXPECT_EQ(state().error, c.error);
        EXPECT_FALSE(state().uncertain);
    }
}

// The parameter is the HTTP status with which the service reports that the endpoint is missing.
class LegacyFallbackTest : public PinnedIslandsStoreTest, public ::testing::WithParamInterface<int> {};

TEST_P(LegacyFallbackTest, MissingEndpointKeepsPinsOnTheDeviceUntilTheServiceAnswers) {
    service.scripts = {{FakePinsService::Fault::Status, GetParam()}};
    // Counts as a success although the service refused the read, because falling back to the
    // device's pins is a working state.
    ASSERT_TRUE(test::await(store->refresh()));
    EXPECT_EQ(state().mode, PinsMode::Legacy);
    EXPECT_EQ(state().error, PinsError::None);
    test::await(store->setPin(u"a"_s, true));
    EXPECT_EQ(pinned(), QSet<QString>{u"a"_s});
    // The pin goes into the device's own entry for this user and is not sent.
    EXPECT_EQ(service.updates(), 0);
    EXPECT_EQ(decodeLegacyPins(storage.entries().value(pinnedIslandsStorageKey(u"u1"_s))), QSet<QString>{u"a"_s});

    // Restarted, still without the endpoint: the device's set is back.
    store = makeStore();
    // Scripts are used up one per call, so the new store's read needs its own refusal.
    service.scripts = {{FakePinsService::Fault::Status, GetParam()}};
    ASSERT_TRUE(test::await(store->refresh()));
    EXPECT_EQ(pinned(), QSet<QString>{u"a"_s});

    // The service gains the endpoint: its pins rule from then on.
    service.pins = {2, {u"b"_s}};
    // No script is left, so this read succeeds. The device's "a" is neither merged nor sent: the
    // service's set replaces it.
    ASSERT_TRUE(test::await(store->refresh()));
    EXPECT_EQ(state().mode, PinsMode::Cloud);
    EXPECT_EQ(pinned(), QSet<QString>{u"b"_s});
    // Once confirmed, a 404 is a failure, never a way back to legacy.
    service.endpointMissing = true;
    EXPECT_FALSE(test::await(store->refresh()));
    EXPECT_EQ(state().mode, PinsMode::Cloud);
    EXPECT_EQ(state().error, PinsError::Failed);
    // The cloud cache tells the new store that the endpoint once answered, so even after a restart
    // a 404 keeps the mode and the cached pins.
    store = makeStore();
    EXPECT_FALSE(test::await(store->refresh()));
    EXPECT_EQ(state().mode, PinsMode::Cloud);
    EXPECT_EQ(pinned(), QSet<QString>{u"b"_s});
}

// Runs the test above once for each status.
INSTANTIATE_TEST_SUITE_P(Statuses, LegacyFallbackTest, ::testing::Values(404, 405));

TEST_F(PinnedIslandsStoreTest, AnswerForThePreviousAccountIsDropped) {
    // The second account has a cache of its own.
    test::await(storage.set(cloudPinnedIslandsStorageKey(kOrigin, u"u2"_s),
                            encodeCloudPinsCache({IslandPinsSnapshot{7, {u"mine"_s}}, false, std::nullopt, {}})));
    service.holding = true;
    // The read for the first account is sent but held, so its answer can arrive after the switch.
    auto firstAccount = store->refresh();
    test::drainEvents();
    ASSERT_EQ(service.calls.size(), 1);
    // The fake looks at its pins when a call is released, so this is what the late answer will
    // contain.
    service.pins = {3, {u"u1-pin"_s}};

    QList<PinnedIslandsState> published;
    // Keeps each published state, so pins of the wrong account would be noticed even if they were
    // shown only briefly.
    QObject::connect(store.get(), &PinnedIslandsStore::stateChanged, store.get(),
                     [&] { published << state(); });
    // The context changes before the reset, so the store loads the cache of the new account.
    context.userNo = u"u2"_s;
    store->resetForContext();
    // No rows until the new account's cache is read.
    ASSERT_FALSE(published.isEmpty());
    EXPECT_FALSE(published.first().hydrated);
    EXPECT_TRUE(published.first().pinned.isEmpty());
    // Releases the old account's call alone; calls made for the new account stay held, so what
    // appears now comes from its cache.
    service.calls.first()->release.resolve();
    test::await(std::move(firstAccount));
    ASSERT_TRUE(test::waitUntil([this] { return state().hydrated; }));
    EXPECT_EQ(pinned(), QSet<QString>{u"mine"_s});
    EXPECT_EQ(state().revision, 7);
    for (const auto &seen : std::as_const(published))
        EXPECT_FALSE(seen.pinned.contains(u"u1-pin"_s));
    // The late answer must not end up in the second account's cache either, where it would come
    // back at the next start.
    EXPECT_FALSE(storage.entries().value(cloudPinnedIslandsStorageKey(kOrigin, u"u2"_s)).contains(u"u1-pin"_s));
    // Lets the held calls finish before the fixture is torn down.
    service.releaseAll();
    settle();
}

TEST_F(PinnedIslandsStoreTest, StaleSnapshotIsRefused) {
    service.pins = {5, {u"a"_s}};
    ASSERT_TRUE(test::await(store->refresh()));
    // Revision 4 is older than the confirmed 5, so the snapshot is refused as a whole: pins and
    // revision stay and the refresh reports a failure.
    service.pins = {4, {u"b"_s}};
    EXPECT_FALSE(test::await(store->refresh()));
    EXPECT_EQ(pinned(), QSet<QString>{u"a"_s});
    EXPECT_EQ(state().revision, 5);
    EXPECT_EQ(state().error, PinsError::Failed);
}

TEST_F(PinnedIslandsStoreTest, InvalidateDuringARefreshAsksForOneMorePass) {
    service.holding = true;
    auto refreshing = store->refresh();
    test::drainEvents();
    // The read already under way may have missed the change being announced, so one more is needed
    // after it. The second call joins that same pass, which makes two reads in all instead of
    // three.
    auto again = store->invalidate();
    auto andAgain = store->invalidate();
    service.changeElsewhere(u"late"_s, true);
    // Cleared before the release, otherwise the extra pass would be held with nobody to release
    // it.
    service.holding = false;
    service.releaseAll();
    EXPECT_TRUE(test::await(std::move(refreshing)));
    test::await(std::move(again));
    test::await(std::move(andAgain));
    settle();
    EXPECT_EQ(service.calls.size(), 2); // one read, one extra pass
    EXPECT_EQ(pinned(), QSet<QString>{u"late"_s});
}

TEST_F(PinnedIslandsStoreTest, SignedOutNothingIsReadOrSent) {
    // Without a user there is no account whose pins could be read. The refresh returns false, yet
    // the store counts as hydrated, so a screen waiting for it is not left hanging.
    context.userNo.clear();
    store = makeStore();
    EXPECT_FALSE(test::await(store->refresh()));
    EXPECT_TRUE(state().hydrated);
    // Ignored while signed out: nothing is sent and nothing is written to the device.
    test::await(store->togglePin(u"a"_s));
    EXPECT_TRUE(service.calls.isEmpty());
    EXPECT_TRUE(storage.entries().isEmpty());
}

} // namespace
} // namespace plix
