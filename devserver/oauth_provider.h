#pragma once

#include "devserver/http_request.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

namespace plix {
class Clock;
}

namespace plix::devserver {

class TokenService;

// A fake of the provider the desktop's browser sign-in talks to: the consent
// page (which consents at once and redirects back) and the token endpoint,
// with the checks a real provider makes. Its ID tokens are signed with the
// service's own key, so /api/auth/google-login can verify them.
class OAuthProvider {
public:
    // The installed-app client the desktop build uses by default.
    static inline const QString kClientId = QStringLiteral("plix-desktop.dev-client");
    static inline const QString kClientSecret = QStringLiteral("plix-dev-client-secret");
    static inline const QString kIssuerHost = QStringLiteral("oauth.plix-devserver.test");

    // What the tests can make the provider do instead of a good answer.
    enum class Failure {
        None,
        Denied,        // the user refuses consent
        ServerError,   // the consent page redirects back with server_error
        InvalidClient, // the token endpoint refuses the client
        InvalidGrant,  // the token endpoint refuses the code
        Html500,       // the token endpoint fails with an HTML page
        Slow,          // the token endpoint answers after kSlowMs
        NoIdToken,     // the token answer lacks id_token
        WrongNonce,
        WrongAudience,
        Expired,
    };
    static constexpr qint64 kSlowMs = 25'000;
    // The /__dev/ name of a failure ("denied", "html_500", ...); nullopt for an unknown one.
    static std::optional<Failure> failureNamed(const QString &name);

    OAuthProvider(Clock &clock, TokenService &tokens);

    static bool handles(const HttpRequest &request) { return request.path.startsWith(u"/oauth/"); }

    struct Answer {
        HttpResponse response;
        qint64 delayMs = 0;
    };
    Answer handle(const HttpRequest &request);

    void setFailure(Failure failure) { failure_ = failure; }
    // The account the next consent signs in.
    void setAccount(QString subject, QString email);

    // Whether an ID token of this provider, already verified by signature and
    // expiry, names this provider and the desktop client.
    static bool issuedHere(const QJsonObject &claims);

private:
    struct Grant {
        QString redirectUri;
        QString codeChallenge;
        QString nonce;
        QString subject;
        QString email;
        bool used = false;
    };
    HttpResponse authorize(const HttpRequest &request);
    Answer token(const HttpRequest &request);
    QString idToken(const Grant &grant) const;

    Clock &clock_;
    TokenService &tokens_;
    Failure failure_ = Failure::None;
    QString subject_ = QStringLiteral("dev-browser-user");
    QString email_ = QStringLiteral("browser.user@example.com");
    QHash<QString, Grant> grants_; // by code
};

} // namespace plix::devserver
