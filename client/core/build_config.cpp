/*
 * Exposes the build's configuration macros as functions; each string macro must expand to a plain
 * string literal, because QStringLiteral builds its data from it at compile time.
 */
#include "core/build_config.h"

#include "plix_build_settings.h"

namespace plix {

QString buildMarket() {
    return QStringLiteral(PLIX_MARKET);
}

QString buildAppVersion() {
    return QStringLiteral(PLIX_APP_VERSION);
}

QString buildNumber() {
    return QStringLiteral(PLIX_BUILD_NUMBER);
}

bool buildDebugToolsEnabled() {
    return PLIX_DEBUG_TOOLS_ENABLED;
}

QString buildApiOriginOverride() {
    return QStringLiteral(PLIX_API_ORIGIN_OVERRIDE);
}

QString buildWsUrlOverride() {
    return QStringLiteral(PLIX_WS_URL_OVERRIDE);
}

} // namespace plix
