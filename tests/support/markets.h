#pragma once

// Runs a parameterised test once per market, named after it:
//   INSTANTIATE_TEST_SUITE_P(Markets, Suite, plix::test::kEveryMarket, plix::test::marketName);

#include "core/env/market.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace plix {

inline void PrintTo(Market market, std::ostream *os) {
    *os << (market == Market::Overseas ? "Overseas" : "Cn");
}

} // namespace plix

namespace plix::test {

inline const auto kEveryMarket = ::testing::Values(Market::Overseas, Market::Cn);

inline std::string marketName(const ::testing::TestParamInfo<Market> &info) {
    return info.param == Market::Overseas ? "Overseas" : "Cn";
}

} // namespace plix::test
