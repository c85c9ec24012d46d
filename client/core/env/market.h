#pragma once

#include <QtCore/QString>

namespace plix {

// "overseas" for a configuration that says exactly "overseas"; every other
// value, or none, is the cn market.
QString marketRegionFromConfig(const QString &configured);

// The market region of this build, fixed for the life of the process.
QString getMarketRegion();
bool isOverseas();
bool isCn();

// Telephone country code (without "+") that sign-in forms start with.
QString getDefaultLoginAreaCode();

} // namespace plix
