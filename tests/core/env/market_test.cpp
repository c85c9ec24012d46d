#include "core/env/market_region.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

TEST(MarketRegion, OnlyExactOverseasIsOverseas) {
    const struct {
        QString configured;
        QString region;
    } cases[] = {{u"overseas"_s, u"overseas"_s}, {u"Overseas"_s, u"cn"_s}, {u"cn"_s, u"cn"_s},
                 {QString(), u"cn"_s},          {u" overseas"_s, u"cn"_s}};
    for (const auto &c : cases)
        EXPECT_EQ(marketRegionFromConfig(c.configured), c.region) << c.configured.toStdString();
}

TEST(MarketRegion, ThisBuildIsOverseasWithAreaCodeOne) {
    EXPECT_EQ(getMarketRegion(), u"overseas"_s);
    EXPECT_TRUE(isOverseas());
    EXPECT_FALSE(isCn());
    EXPECT_EQ(getDefaultLoginAreaCode(), u"1"_s);
}

} // namespace
} // namespace plix
