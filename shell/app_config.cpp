/*
 * Puts together the shell's fixed settings from build-time values and the configured market, and
 * hands out one shared read-only instance.
 */
#include "shell/app_config.h"

#include "core/build_config.h"
#include "shell/commands/shell_commands.h"

using namespace Qt::StringLiterals;

namespace plix::shell {

bool AppConfig::offersDesktopSignIn() const {
    return market == Market::Overseas;
}

const AppConfig &appConfig() {
    // Built on the first call. C++ runs this initialisation once even when threads race for it,
    // and the returned reference stays valid until static objects are destroyed at exit.
    static const AppConfig config = [] {
        return AppConfig{
            .productName = u"Plix"_s,
            .version = QStringLiteral(PLIX_SHELL_VERSION),
            // The packaging's application id names the configured market.
            .bundleIdentifier = u"com.plixsocial.%1.plix.desktop"_s.arg(buildMarket()),
            .buildNumber = QStringLiteral(PLIX_SHELL_BUILD_NUMBER),
            .market = defaultMarket(),
            .mainWindow = {.label = kMainWindowLabel.toString(),
                           .title = u"Plix"_s,
                           .size = {1000, 720},
                           .minimumSize = {480, 600}},
        };
    }();
    return config;
}

} // namespace plix::shell
