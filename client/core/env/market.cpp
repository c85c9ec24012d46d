/*
 * Maps the market to the defaults and features that differ by it; the rules depend on their
 * argument alone, while defaultMarket reads the build configuration.
 */
#include "core/env/market.h"

#include "core/build_config.h"

using namespace Qt::StringLiterals;

namespace plix {

Market marketFromConfig(const QString &configured) {
    // The match is case-sensitive, so "Overseas" selects Cn.
    return configured == u"overseas" ? Market::Overseas : Market::Cn;
}

Market defaultMarket() {
    return marketFromConfig(buildMarket());
}

QString marketRegion(Market market) {
    return market == Market::Overseas ? u"overseas"_s : u"cn"_s;
}

QString defaultLoginAreaCode(Market market) {
    return market == Market::Overseas ? u"1"_s : u"86"_s;
}

QString naiveTimestampOffset(Market market) {
    // "Z" is the ISO 8601 mark for UTC; the other suffix is eight hours ahead of it.
    return market == Market::Overseas ? u"Z"_s : u"+08:00"_s;
}

bool offersSignInMethodChoice(Market market) {
    return market == Market::Overseas;
}

bool offersDisplayLanguageSwitch(Market market) {
    return market == Market::Overseas;
}

bool hasDocks(Market market) {
    return market == Market::Cn;
}

} // namespace plix
