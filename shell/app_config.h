#pragma once

#include "core/env/market.h"

#include <QtCore/QSize>
#include <QtCore/QString>

namespace plix::shell {

// The window the shell opens at start: the only one configured.
struct WindowConfig {
    QString label;
    QString title;
    QSize size;   // inner size, logical pixels
    QSize minimumSize;
};

// Fixed when the program is built.
struct AppConfig {
    QString productName;
    QString version;
    QString bundleIdentifier; // reverse domain: maker, market, product, "desktop"
    QString buildNumber;
    Market market; // the build's default, which the client is given
    WindowConfig mainWindow;

    // The browser sign-in is offered only in the overseas market.
    bool offersDesktopSignIn() const;
};

const AppConfig &appConfig();

} // namespace plix::shell
