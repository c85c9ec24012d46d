/*
 * Gathers the OAuth client and provider values compiled into the build and tells whether they are
 * enough to sign in.
 */
#include "shell/signin/sign_in_settings.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

QUrl endpoint(const QString &configured, const QString &apiOrigin, const QString &path) {
    if (!configured.isEmpty())
        return QUrl(configured);
    QString origin = apiOrigin;
    while (origin.endsWith(u'/'))
        origin.chop(1);
    return QUrl(origin + path);
}

} // namespace

bool signInConfigured(const SignInSettings &settings) {
    static const QRegularExpression clientIdShape(u"^[A-Za-z0-9._-]+$"_s);
    return clientIdShape.match(settings.clientId).hasMatch() && !settings.clientSecret.trimmed().isEmpty();
}

SignInSettings buildSignInSettings(const QString &apiOrigin) {
    const QString issuerHost = QStringLiteral(PLIX_OAUTH_ISSUER_HOST);
    return SignInSettings{
        .clientId = QStringLiteral(PLIX_OAUTH_CLIENT_ID),
        .clientSecret = QStringLiteral(PLIX_OAUTH_CLIENT_SECRET),
        .authorizeUrl = endpoint(QStringLiteral(PLIX_OAUTH_AUTHORIZE_URL), apiOrigin, u"/oauth/authorize"_s),
        .tokenUrl = endpoint(QStringLiteral(PLIX_OAUTH_TOKEN_URL), apiOrigin, u"/oauth/token"_s),
        .issuers = {issuerHost, u"https://"_s + issuerHost},
    };
}

} // namespace plix::shell
