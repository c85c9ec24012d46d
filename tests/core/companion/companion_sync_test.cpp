/*
 * Checks when the companion is refreshed without anyone asking: after failures with growing
 * delays, at intervals while the app is active, and on outside events. CompanionSync drives a real
 * store over a fake API, and the number of probes the fake recorded shows whether a refresh took
 * place. Time moves only through advance(), which also waits for the refresh it may have set off.
 */
#include "core/companion/companion_sync.h"

#include "core/companion/companion_store.h"
#include "core/http/http_transport.h"
#include "core/time/manual_clock.h"
#include "fake_companion_api.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

class CompanionSyncTest : public ::testing::Test {
protected:
    ManualClock clock;
    FakeCompanionApi api;
    std::unique_ptr<CompanionStore> store;
    // Refers to the store, so it is declared after it and destroyed first.
    std::unique_ptr<CompanionSync> sync;

    void SetUp() override {
        CompanionEndpoints endpoints;
        endpoints.ensure = []() -> QCoro::Task<QString> { co_return u"ep"_s; };
        store = std::make_unique<CompanionStore>(CompanionStoreDeps{&api, &clock, endpoints});
        sync = std::make_unique<CompanionSync>(*store, clock);
    }

    // Each pass of the store starts with one "conversation" call, so counting these counts the
    // passes.
    int probes() const { return int(api.calls.count(u"conversation"_s)); }
    void settle() { waitUntil([&] { return !store->isRefreshing(); }, 2'000); }
    void advance(qint64 ms) {
        clock.advance(ms);
        settle();
    }
};

TEST_F(CompanionSyncTest, RetriesBackOffAndStopAfterSixUntilTheRootScreen) {
    api.failConversation = [] { throw NetworkError(u"down"_s); };
    sync->setActive(true);
    sync->setAccount(u"u1"_s, u"https://api.test"_s);
    settle();
    api.calls.clear();
    const qint64 delays[] = {30'000, 60'000, 120'000, 240'000, 300'000, 300'000};
    for (qint64 delay : delays) {
        advance(delay - 1);
        // Taken one millisecond before the delay is over. A retry that came too early would
        // already be included, and the last step would then add nothing and fail the check.
        const int before = probes();
        advance(1);
        EXPECT_EQ(probes(), before + 1) << delay;
    }
    EXPECT_TRUE(sync->retriesExhausted());
    // Exhausted: neither time, the change signal nor the line bring a refresh.
    const int before = probes();
    // Twice the longest delay, so a retry still armed would have fired.
    advance(600'000);
    sync->changeSignal();
    sync->realtimeReady();
    settle();
    EXPECT_EQ(probes(), before);
    // The one way out of the exhausted state tried here; it probes at once, without a delay.
    sync->returnedToRoot();
    settle();
    EXPECT_EQ(probes(), before + 1);
}

TEST_F(CompanionSyncTest, PeriodicRefreshOnlyWhileActiveWithASummary) {
    api.addMany(2);
    sync->setAccount(u"u1"_s, u"https://api.test"_s);
    settle();
    ASSERT_EQ(store->status(), CompanionStatus::Ready);
    sync->setActive(true);
    settle();
    api.calls.clear();
    advance(30'000);
    EXPECT_EQ(probes(), 1);
    sync->setActive(false);
    // Three full intervals pass in the background without a probe.
    advance(90'000);
    EXPECT_EQ(probes(), 1);
    // Events still refresh while in the background.
    sync->changeSignal();
    settle();
    EXPECT_EQ(probes(), 2);
}

TEST_F(CompanionSyncTest, NoRetriesWhileInTheBackground) {
    api.failConversation = [] { throw NetworkError(u"down"_s); };
    sync->setAccount(u"u1"_s, u"https://api.test"_s);
    settle();
    EXPECT_FALSE(sync->retryArmed());
    sync->setActive(true);
    settle();
    EXPECT_TRUE(sync->retryArmed());
    sync->setActive(false);
    // No settle() in between: the armed retry must be gone as soon as setActive returns.
    EXPECT_FALSE(sync->retryArmed());
}

} // namespace
