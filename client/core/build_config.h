#pragma once

#include <QtCore/QString>

namespace plix {

// Market region this binary was built for ("overseas" or "cn").
QString buildMarket();
bool isOverseasBuild();

} // namespace plix
