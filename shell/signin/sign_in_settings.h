#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace plix::shell {

// The installed-app client and its provider, fixed by the build. Never shown,
// never logged.
struct SignInSettings {
    QString clientId;
    QString clientSecret;
    QUrl authorizeUrl;
    QUrl tokenUrl;
    QStringList issuers; // the accepted `iss` values of an ID token
};

// A client id of letters, digits, "-", "." and "_" and a secret that is not
// blank: anything else is a build that cannot sign in.
bool signInConfigured(const SignInSettings &settings);

// The build's settings. Endpoints the build leaves empty are the local
// service's fake provider under `apiOrigin`.
SignInSettings buildSignInSettings(const QString &apiOrigin);

} // namespace plix::shell
