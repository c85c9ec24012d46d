/*
 * Decides which web origins are trusted from the market region, the environment and the API
 * address in use.
 */
#include "core/env/web_trust.h"

#include "core/env/environment_state.h"
#include "core/env/market_region.h"

namespace plix {

WebTrust webTrustFor(const QString &marketRegion, const QString &environment, const QString &apiOrigin,
                     const EnvironmentMap &table, const QString &webOrigin) {
    // An override that changes the API address leaves the list empty, even for cn prod.
    if (marketRegion == u"cn" && environment == u"prod" && apiOrigin == table.value(environment).apiBaseUrl)
        return {{webOrigin}};
    return {};
}

WebTrust getWebTrust() {
    return webTrustFor(getMarketRegion(), getCurrentEnvironment(), resolveApiBaseUrl(), environments(),
                       cnWebOrigin());
}

} // namespace plix
