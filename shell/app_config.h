#pragma once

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
    QString market;
    WindowConfig mainWindow;

    // The browser sign-in is offered only in the overseas build, which its
    // identifier names.
    bool offersDesktopSignIn() const;
};

const AppConfig &appConfig();

} // namespace plix::shell
