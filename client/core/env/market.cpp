#include "core/env/market_region.h"

#include "core/build_config.h"

using namespace Qt::StringLiterals;

namespace plix {

QString marketRegionFromConfig(const QString &configured) {
    return configured == u"overseas" ? u"overseas"_s : u"cn"_s;
}

QString getMarketRegion() {
    static const QString region = marketRegionFromConfig(buildMarket());
    return region;
}

bool isOverseas() {
    return getMarketRegion() == u"overseas";
}

bool isCn() {
    return getMarketRegion() == u"cn";
}

QString getDefaultLoginAreaCode() {
    return isOverseas() ? u"1"_s : u"86"_s;
}

} // namespace plix
