/*
 * Tests how a configured name picks a market, what rules follow from it, and what applying a
 * market changes. The first two tests are plain tables of inputs and expected answers. The last
 * runs once per market and goes through process-wide state, where applyMarket() sets the addresses
 * and the offset used for server timestamps.
 */
#include "core/env/environment_state.h"
#include "core/env/market.h"
#include "core/env/market_setup.h"
#include "core/env/server_timestamp.h"
#include "support/markets.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The match is case-sensitive and untrimmed, and whatever fails it, an empty setting included,
// becomes Cn.
TEST(Market, OnlyExactOverseasIsOverseas) {
    const struct {
        QString configured;
        Market market;
    } cases[] = {{u"overseas"_s, Market::Overseas}, {u"Overseas"_s, Market::Cn}, {u"cn"_s, Market::Cn},
                 {QString(), Market::Cn},           {u" overseas"_s, Market::Cn}};
    for (const auto &c : cases)
        EXPECT_EQ(marketFromConfig(c.configured), c.market) << c.configured.toStdString();
}

TEST(Market, EachMarketsRules) {
    const struct {
        Market market;
        QString region, areaCode, naiveOffset;
        bool methodChoice, languageSwitch, docks;
    } cases[] = {
        {Market::Overseas, u"overseas"_s, u"1"_s, u"Z"_s, true, true, false},
        {Market::Cn, u"cn"_s, u"86"_s, u"+08:00"_s, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.market));
        EXPECT_EQ(marketRegion(c.market), c.region);
        EXPECT_EQ(defaultLoginAreaCode(c.market), c.areaCode);
        EXPECT_EQ(naiveTimestampOffset(c.market), c.naiveOffset);
        EXPECT_EQ(offersSignInMethodChoice(c.market), c.methodChoice);
        EXPECT_EQ(offersDisplayLanguageSwitch(c.market), c.languageSwitch);
        EXPECT_EQ(hasDocks(c.market), c.docks);
    }
}

// Holds no state; it carries the market that each run takes from GetParam().
class MarketSetup : public ::testing::TestWithParam<Market> {};

// What a front end applies at start-up: the market's addresses and the zone
// of zone-less timestamps, whichever market was applied before.
TEST_P(MarketSetup, AppliesTheTableAndTheTimestampZone) {
    const Market market = GetParam();
    const Market other = market == Market::Overseas ? Market::Cn : Market::Overseas;
    // Applying the other market first means that a value left over from it would show up below.
    applyMarket(other);
    applyMarket(market);
    const EnvironmentEntry prod = environmentsFor(market).value(u"prod"_s);
    EXPECT_EQ(resolveApiBaseUrl(), prod.apiBaseUrl);
    EXPECT_EQ(resolveWsUrl(), prod.wsUrl);
    // The time has no zone, so the market's offset is added: 10:20:30 becomes 10:20:30+08:00 in Cn
    // and 10:20:30Z in Overseas.
    EXPECT_EQ(normalizeServerTimestamp(u"2024-03-01T10:20:30"_s), u"2024-03-01T10:20:30"_s + naiveTimestampOffset(market));
}

INSTANTIATE_TEST_SUITE_P(Markets, MarketSetup, test::kEveryMarket, test::marketName);

} // namespace
} // namespace plix
