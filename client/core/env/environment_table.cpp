/*
 * Turns the hosts fixed at build time into the address table of a market.
 */
#include "core/env/environment_table.h"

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

EnvironmentMap environmentsFor(Market market) {
    if (market == Market::Overseas) {
        // These keys must match APP_ENVIRONMENTS, or a selectable name would find no entry.
        return {{u"dev"_s, entryForHost(QStringLiteral(PLIX_HOST_OVERSEAS_DEV))},
                {u"prod"_s, entryForHost(QStringLiteral(PLIX_HOST_OVERSEAS_PROD))}};
    }
    return {{u"dev"_s, entryForHost(QStringLiteral(PLIX_HOST_CN_DEV))},
            {u"prod"_s, entryForHost(QStringLiteral(PLIX_HOST_CN_PROD))}};
}

QString cnWebOrigin() {
    return QStringLiteral(PLIX_WEB_ORIGIN_CN);
}

} // namespace plix
