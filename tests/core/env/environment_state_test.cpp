/*
 * Tests the holder of the current environment, which turns it into API and socket addresses and
 * tells listeners of changes. An address is looked up in the runtime override first, then in the
 * build's override, then in the table entry of the current environment. The tests build their own
 * state around a small table, except one that checks the real tables of both markets.
 */
#include "core/env/environment_state.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

EnvironmentMap table() {
    return {{u"dev"_s, {u"https://dev.example"_s, u"wss://dev.example/ws"_s}},
            {u"prod"_s, {u"https://prod.example"_s, u"wss://prod.example/ws"_s}}};
}

TEST(EnvironmentState, NotifiesOnlyOnRealChangesAndStopsAfterUnsubscribe) {
    EnvironmentState state(table(), {});
    QStringList seen;
    auto unsubscribe = state.subscribe([&](const QString &env) { seen << env; });
    EXPECT_EQ(state.current(), u"prod"_s);
    // prod is already current and staging is refused, so neither reaches the listener.
    state.setCurrent(u"prod"_s);
    state.setCurrent(u"staging"_s); // not an environment of this client
    state.setCurrent(u"dev"_s);
    EXPECT_EQ(state.resolveApiBaseUrl(), u"https://dev.example"_s);
    EXPECT_EQ(state.resolveWsUrl(), u"wss://dev.example/ws"_s);
    unsubscribe();
    state.setCurrent(u"prod"_s);
    EXPECT_EQ(seen, QStringList{u"dev"_s});
}

TEST(EnvironmentState, ListenerMayUnsubscribeAnotherWhileBeingNotified) {
    EnvironmentState state(table(), {});
    int secondCalls = 0;
    std::function<void()> unsubscribeSecond;
    // This listener runs on both changes below, so the second unsubscribe runs twice and the
    // repeat must do no harm. It is captured by reference because it is assigned only on the next
    // line.
    auto unsubscribeFirst = state.subscribe([&](const QString &) { unsubscribeSecond(); });
    unsubscribeSecond = state.subscribe([&](const QString &) { ++secondCalls; });
    state.setCurrent(u"dev"_s);  // the copy still holds the second listener
    state.setCurrent(u"prod"_s); // now it is gone
    EXPECT_EQ(secondCalls, 1);
    unsubscribeFirst();
}

TEST(EnvironmentState, OverridesReplaceTableAddressesOneByOne) {
    EnvironmentState state(table(), {std::nullopt, u"wss://build.example/ws"_s});
    ASSERT_TRUE(state.override().has_value());
    EXPECT_EQ(state.override()->apiBaseUrl, std::nullopt);
    EXPECT_EQ(state.resolveApiBaseUrl(), u"https://prod.example"_s);
    EXPECT_EQ(state.resolveWsUrl(), u"wss://build.example/ws"_s);

    // Only the API address is given, so the socket address still comes from the build's override.
    state.setRuntimeOverride({u"http://127.0.0.1:8080"_s, std::nullopt});
    EXPECT_EQ(state.resolveApiBaseUrl(), u"http://127.0.0.1:8080"_s);
    EXPECT_EQ(state.resolveWsUrl(), u"wss://build.example/ws"_s);
    state.setRuntimeOverride({std::nullopt, u"ws://127.0.0.1:8080/ws"_s});
    EXPECT_EQ(state.resolveWsUrl(), u"ws://127.0.0.1:8080/ws"_s);

    // Two empty fields count as no override at all.
    EXPECT_FALSE(EnvironmentState(table(), {}).override().has_value());
}

TEST(EnvironmentState, EachMarketsTableHasHttpsAndWssEntriesForBothEnvironments) {
    for (const Market market : {Market::Overseas, Market::Cn}) {
        for (const QString &env : APP_ENVIRONMENTS) {
            const EnvironmentEntry entry = environmentsFor(market).value(env);
            EXPECT_TRUE(entry.apiBaseUrl.startsWith(u"https://"_s)) << env.toStdString();
            EXPECT_FALSE(entry.apiBaseUrl.endsWith(u'/'));
            // mid(8) drops the 8 characters of the https prefix, so the rest can go between the
            // wss prefix and /ws. A trailing slash in the table would be doubled here.
            EXPECT_EQ(entry.wsUrl, u"wss://"_s + entry.apiBaseUrl.mid(8) + u"/ws"_s);
        }
    }
    EXPECT_NE(environmentsFor(Market::Cn).value(u"prod"_s).apiBaseUrl,
              environmentsFor(Market::Overseas).value(u"prod"_s).apiBaseUrl);
}

TEST(EnvironmentState, ANewTableKeepsTheEnvironmentAndTheOverrides) {
    EnvironmentState state({}, {});
    // dev is accepted while the table is still empty, so the choice does not depend on the table's
    // entries.
    state.setCurrent(u"dev"_s);
    state.setRuntimeOverride({std::nullopt, u"ws://127.0.0.1:8080/ws"_s});
    state.setTable(table());
    EXPECT_EQ(state.resolveApiBaseUrl(), u"https://dev.example"_s);
    EXPECT_EQ(state.resolveWsUrl(), u"ws://127.0.0.1:8080/ws"_s);
}

} // namespace
} // namespace plix
