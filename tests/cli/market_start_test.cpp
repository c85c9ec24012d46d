#include "cli/cli_core.h"
#include "core/env/market_setup.h"
#include "support/markets.h"
#include "support/zone_less_islands.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace plix::cli {
namespace {

class CliMarketStart : public ::testing::TestWithParam<Market> {};

// The tool applies its market when it starts, whatever was applied before.
TEST_P(CliMarketStart, IslandsWithZoneLessTimesComeInTheMarketsOrder) {
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    applyMarket(test::otherMarket(GetParam()));
    const CliCore core({.profileDir = profile.path(), .market = GetParam()});
    EXPECT_EQ(test::zoneLessIslandOrder(), test::expectedZoneLessIslandOrder(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Markets, CliMarketStart, test::kEveryMarket, test::marketName);

} // namespace
} // namespace plix::cli
