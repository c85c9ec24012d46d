/*
 * Counts service calls to check which events make the pins sync read again. Screens attach to the
 * sync and report focus, while a hand-driven activity object signals that the app became active.
 * Both paths end in the store, whose calls the fake service records.
 */
#include "core/pins/pinned_islands_sync.h"

#include "core/http/app_activity.h"
#include "core/pins/pinned_islands_store.h"
#include "core/storage/memory_key_value_store.h"
#include "fake_pins_service.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

class ManualActivity final : public AppActivity {
public:
    bool isActive() const override { return active; }
    // Emits even when the value is unchanged, so a repeated set(true) still signals an activation.
    void set(bool value) {
        active = value;
        emit activeChanged(value);
    }
    bool active = false;
};

class PinnedIslandsSyncTest : public ::testing::Test {
protected:
    test::FakePinsService service;
    MemoryKeyValueStore storage;
    PinnedIslandsStore store{service, storage, [] { return PinsContext{u"https://api.plix.test"_s, u"u1"_s}; }};
    ManualActivity activity;
    // Declared last, so it is destroyed before the store and activity it uses.
    PinnedIslandsSync sync{store, {nullptr, &activity}};

    // Waits for a running refresh to end, so its call is counted.
    int reads() {
        test::waitUntil([this] { return !store.state().syncing; });
        return int(service.calls.size());
    }
};

TEST_F(PinnedIslandsSyncTest, ScreenWithoutRefreshOnFocusRefreshesOnlyFirstAndWhileInError) {
    PinnedIslandsScreenSync screen(sync, false);
    screen.focused();
    EXPECT_EQ(reads(), 1);
    screen.focused();
    EXPECT_EQ(reads(), 1);
    service.endpointMissing = true; // after cloud mode: a failure
    test::await(store.refresh());
    ASSERT_EQ(store.state().error, PinsError::Failed);
    // The explicit refresh above is the second call; the error it left lets the next focus make
    // the third.
    EXPECT_EQ(reads(), 2);
    screen.focused();
    EXPECT_EQ(reads(), 3);

    PinnedIslandsScreenSync list(sync); // refreshes on every focus
    service.endpointMissing = false;
    list.focused();
    list.focused();
    EXPECT_EQ(reads(), 5);
}

TEST_F(PinnedIslandsSyncTest, BecomingActiveRefreshesOnlyWhileAScreenIsAttached) {
    activity.set(true);
    EXPECT_EQ(reads(), 0);
    {
        PinnedIslandsScreenSync first(sync);
        PinnedIslandsScreenSync second(sync);
        activity.set(false);
        activity.set(true);
        // Two attached screens still share one read per activation.
        EXPECT_EQ(reads(), 1);
    }
    EXPECT_FALSE(sync.listening());
    activity.set(true);
    EXPECT_EQ(reads(), 1);
}

} // namespace
} // namespace plix
