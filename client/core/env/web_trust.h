#pragma once

#include "core/env/environment_table.h"

#include <QtCore/QStringList>

namespace plix {

// Web origins whose pages the client trusts for web intents and activity placements.
struct WebTrust {
    QStringList origins;
};

// Only a cn build on the genuine prod origin trusts the service's web origin.
WebTrust webTrustFor(const QString &marketRegion, const QString &environment, const QString &apiOrigin,
                     const EnvironmentMap &table, const QString &webOrigin);

WebTrust getWebTrust();

} // namespace plix
