#pragma once

#include "core/env/market.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace plix {

// Names of the service environments a build can talk to.
inline const QStringList APP_ENVIRONMENTS = {QStringLiteral("dev"), QStringLiteral("prod")};
inline const QString DEFAULT_ENVIRONMENT = QStringLiteral("prod");

bool isAppEnvironment(const QString &name);

struct EnvironmentEntry {
    QString apiBaseUrl; // https origin, no trailing slash
    QString wsUrl;      // the same host under wss, path "/ws"
};

// Environment name -> entry.
using EnvironmentMap = QMap<QString, EnvironmentEntry>;

// The endpoint table's sub-table for one market.
EnvironmentMap environmentsFor(Market market);

// The web origin a cn prod build trusts for web intents.
QString cnWebOrigin();

} // namespace plix
