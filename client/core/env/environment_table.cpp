/*
 * Builds the table of service addresses from host names fixed at compile time, with one dev and
 * prod pair per market region.
 */
#include "core/env/environment_table.h"

#include "core/env/market_region.h"

#include "plix_build_settings.h"

using namespace Qt::StringLiterals;

namespace plix {

namespace {

EnvironmentEntry entryForHost(const QString &host) {
    return {u"https://"_s + host, u"wss://"_s + host + u"/ws"_s};
}

} // namespace

bool isAppEnvironment(const QString &name) {
    return APP_ENVIRONMENTS.contains(name);
}

EnvironmentMap environmentsForRegion(const QString &region) {
    // Only this exact text selects the overseas hosts; anything else falls through to the cn pair.
    if (region == u"overseas") {
        return {{u"dev"_s, entryForHost(QStringLiteral(PLIX_HOST_OVERSEAS_DEV))},
                {u"prod"_s, entryForHost(QStringLiteral(PLIX_HOST_OVERSEAS_PROD))}};
    }
    return {{u"dev"_s, entryForHost(QStringLiteral(PLIX_HOST_CN_DEV))},
            {u"prod"_s, entryForHost(QStringLiteral(PLIX_HOST_CN_PROD))}};
}

const EnvironmentMap &environments() {
    static const EnvironmentMap table = environmentsForRegion(getMarketRegion());
    return table;
}

QString cnWebOrigin() {
    return QStringLiteral(PLIX_WEB_ORIGIN_CN);
}

} // namespace plix
