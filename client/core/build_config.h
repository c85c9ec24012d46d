#pragma once

#include <QtCore/QString>

namespace plix {

// Market region this binary was built for, as configured ("overseas" or "cn").
QString buildMarket();

// Application version and build number of this binary.
QString buildAppVersion();
QString buildNumber();

// Whether the environment debug screens are reachable without unlocking.
bool buildDebugToolsEnabled();

// Build-time service address overrides; empty when not configured.
QString buildApiOriginOverride();
QString buildWsUrlOverride();

} // namespace plix
