/*
 * Builds an AppRoot for one market right after the opposite market was applied, then checks that
 * islands with zone-less times come out in the order expected for the root's own market.
 */
#include "app/root/app_root.h"
#include "core/env/market_setup.h"
#include "core/storage/file_secret_store.h"
#include "support/markets.h"
#include "support/zone_less_islands.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace plix::app {
namespace {

class ClientMarketStart : public ::testing::TestWithParam<Market> {};

// The composition root applies its market when it is built, whatever was
// applied before.
TEST_P(ClientMarketStart, IslandsWithZoneLessTimesComeInTheMarketsOrder) {
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    // Starting from the wrong market makes a root that leaves the setting alone fail rather than
    // pass by luck.
    applyMarket(test::otherMarket(GetParam()));
    const AppRoot root({.profileDir = profile.path(),
                        .secrets = std::make_shared<FileSecretStore>(profile.path()),
                        .market = GetParam()});
    EXPECT_EQ(test::zoneLessIslandOrder(), test::expectedZoneLessIslandOrder(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Markets, ClientMarketStart, test::kEveryMarket, test::marketName);

} // namespace
} // namespace plix::app
