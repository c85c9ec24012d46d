#include "core/build_config.h"

namespace plix {

QString buildMarket() {
    return QStringLiteral(PLIX_MARKET);
}

bool isOverseasBuild() {
    return buildMarket() != u"cn";
}

} // namespace plix
