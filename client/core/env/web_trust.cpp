/*
 * Yields the given web origin only when market, environment name and API address all fit, and an
 * empty list otherwise.
 */
#include "core/env/web_trust.h"

#include "core/env/environment_state.h"

namespace plix {

WebTrust webTrustFor(Market market, const QString &environment, const QString &apiOrigin,
                     const EnvironmentMap &table, const QString &webOrigin) {
    // Prod with an overridden API address therefore gets no origins.
    if (market == Market::Cn && environment == u"prod" && apiOrigin == table.value(environment).apiBaseUrl)
        return {{webOrigin}};
    return {};
}

WebTrust getWebTrust(Market market) {
    return webTrustFor(market, getCurrentEnvironment(), resolveApiBaseUrl(), environmentsFor(market),
                       cnWebOrigin());
}

} // namespace plix
