#pragma once

#include "core/env/environment_table.h"

#include <QtCore/QStringList>

namespace plix {

// Web origins whose pages the client trusts for web intents and activity placements.
struct WebTrust {
    QStringList origins;
};

// Only the cn market on the genuine prod origin trusts the service's web origin.
WebTrust webTrustFor(Market market, const QString &environment, const QString &apiOrigin,
                     const EnvironmentMap &table, const QString &webOrigin);

// The market's trust for the process-wide environment and addresses.
WebTrust getWebTrust(Market market);

} // namespace plix
