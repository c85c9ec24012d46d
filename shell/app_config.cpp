/*
 * Builds the shell's fixed configuration once, on first use, from macros set by the build, and
 * derives from it whether browser sign-in is offered.
 */
#include "shell/app_config.h"

#include "shell/commands/shell_commands.h"

using namespace Qt::StringLiterals;

namespace plix::shell {

bool AppConfig::offersDesktopSignIn() const {
    // Compares whole dot-separated parts: market "overseas" matches, but a longer name that merely
    // contains the word does not.
    return bundleIdentifier.split(u'.').contains(u"overseas"_s);
}

const AppConfig &appConfig() {
    static const AppConfig config = [] {
        const QString market = QStringLiteral(PLIX_SHELL_MARKET);
        return AppConfig{
            .productName = u"Plix"_s,
            .version = QStringLiteral(PLIX_SHELL_VERSION),
            .bundleIdentifier = u"com.plixsocial.%1.plix.desktop"_s.arg(market),
            .buildNumber = QStringLiteral(PLIX_SHELL_BUILD_NUMBER),
            .market = market,
            .mainWindow = {.label = kMainWindowLabel.toString(),
                           .title = u"Plix"_s,
                           .size = {1000, 720},
                           .minimumSize = {480, 600}},
        };
    }();
    return config;
}

} // namespace plix::shell
