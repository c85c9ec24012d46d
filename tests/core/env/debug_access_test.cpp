/*
 * Covers two gates: whether the debug tools are open, and which extra web origin is trusted. The
 * unlock state starts locked and can come from storage through hydrate() or from a launch flag,
 * which outranks storage. GatedStore counts the reads and can hold them, so a test can apply the
 * flag in the middle of a hydration. The current environment and market are process-wide, so a
 * change made in one test outlasts it.
 */
#include "core/env/debug_access.h"
#include "core/env/environment_state.h"
#include "core/env/market_setup.h"
#include "core/env/web_trust.h"

#include "gated_store.h"
#include "support/await.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

TEST(DebugAccess, HydrationReadsTheFlagOnceAndFailuresStayLocked) {
    test::GatedStore store;
    test::await(store.memory.set(DEBUG_UNLOCK_STORAGE_KEY, u"true"_s));
    DebugAccessStore access(store);
    test::await(access.hydrate());
    // A second call after a finished hydration does not read again, hence the count of 1.
    test::await(access.hydrate());
    EXPECT_TRUE(access.unlocked());
    EXPECT_EQ(store.reads, 1);

    test::GatedStore broken;
    broken.memory.setFailure(u"disk gone"_s);
    DebugAccessStore locked(broken);
    test::await(locked.hydrate());
    EXPECT_FALSE(locked.unlocked());
}

TEST(DebugAccess, LaunchFlagWinsOverALaterHydration) {
    test::GatedStore store;
    test::await(store.memory.set(DEBUG_UNLOCK_STORAGE_KEY, u"true"_s));
    store.holdReads = true;
    DebugAccessStore access(store);
    // The read is parked at the gate when the flag arrives. Storage says true, but the flag's
    // false must stand once the read comes back.
    auto hydration = access.hydrate();
    test::await(access.applyLaunchFlag(false)); // the same as the state: nothing to write
    store.gate.resolve();
    test::await(std::move(hydration));
    EXPECT_FALSE(access.unlocked());

    // Unlocking writes the key, no flag leaves the state alone, and locking removes the key rather
    // than storing false.
    test::await(access.applyLaunchFlag(true));
    EXPECT_EQ(store.memory.entries().value(DEBUG_UNLOCK_STORAGE_KEY), u"true"_s);
    test::await(access.applyLaunchFlag(std::nullopt));
    EXPECT_TRUE(access.unlocked());
    test::await(access.applyLaunchFlag(false));
    EXPECT_FALSE(store.memory.entries().contains(DEBUG_UNLOCK_STORAGE_KEY));
}

TEST(DebugAccess, ToolsOpenWhenUnlockedOrOffTheDefaultEnvironment) {
    test::GatedStore store;
    DebugAccessStore access(store);
    EXPECT_FALSE(isDebugToolsEnabled(access));
    setCurrentEnvironment(u"dev"_s);
    EXPECT_TRUE(isDebugToolsEnabled(access));
    // Back on the default environment, so that the unlock alone has to open the tools.
    setCurrentEnvironment(u"prod"_s);
    test::await(access.applyLaunchFlag(true));
    EXPECT_TRUE(isDebugToolsEnabled(access));
}

TEST(DebugAccess, LaunchConfigFlagMustBeABoolean) {
    const auto flag = [](const char *json) { return readDebugEntryFlag(QJsonDocument::fromJson(json).object()); };
    EXPECT_EQ(flag(R"({"debugEntry":{"enabled":true}})"), true);
    EXPECT_EQ(flag(R"({"debugEntry":{"enabled":false}})"), false);
    // The text "true" is not a boolean, so it counts as no flag given.
    EXPECT_EQ(flag(R"({"debugEntry":{"enabled":"true"}})"), std::nullopt);
    EXPECT_EQ(flag(R"({})"), std::nullopt);
}

TEST(WebTrust, OnlyCnProdOnTheTableOriginTrustsTheWebOrigin) {
    const EnvironmentMap table = environmentsFor(Market::Cn);
    const QString prod = table.value(u"prod"_s).apiBaseUrl;
    const QString web = u"https://www.example.cn"_s;
    EXPECT_EQ(webTrustFor(Market::Cn, u"prod"_s, prod, table, web).origins, QStringList{web});
    // From here each line breaks one condition of the match above: the address, the environment,
    // then the market.
    EXPECT_TRUE(webTrustFor(Market::Cn, u"prod"_s, u"http://127.0.0.1:1"_s, table, web).origins.isEmpty());
    EXPECT_TRUE(webTrustFor(Market::Cn, u"dev"_s, table.value(u"dev"_s).apiBaseUrl, table, web).origins.isEmpty());
    EXPECT_TRUE(webTrustFor(Market::Overseas, u"prod"_s, prod, table, web).origins.isEmpty());
}

// The process-wide trust on the applied market's own prod origin.
TEST(WebTrust, TheProcessTrustsTheWebOriginOnlyInCn) {
    setCurrentEnvironment(u"prod"_s);
    for (const Market market : {Market::Overseas, Market::Cn}) {
        applyMarket(market);
        EXPECT_EQ(getWebTrust(market).origins.isEmpty(), market == Market::Overseas);
    }
}

} // namespace
} // namespace plix
