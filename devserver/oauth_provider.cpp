#include "devserver/oauth_provider.h"

#include "core/time/clock.h"
#include "devserver/auth_routes.h"
#include "devserver/crypto.h"
#include "devserver/tokens.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

using namespace Qt::StringLiterals;

namespace plix::devserver {

namespace {

using Failure = OAuthProvider::Failure;

struct FailureName {
    const char16_t *name;
    Failure failure;
};
constexpr FailureName kFailureNames[] = {
    {u"none", Failure::None},
    {u"denied", Failure::Denied},
    {u"server_error", Failure::ServerError},
    {u"invalid_client", Failure::InvalidClient},
    {u"invalid_grant", Failure::InvalidGrant},
    {u"html_500", Failure::Html500},
    {u"slow", Failure::Slow},
    {u"no_id_token", Failure::NoIdToken},
    {u"wrong_nonce", Failure::WrongNonce},
    {u"wrong_audience", Failure::WrongAudience},
    {u"expired", Failure::Expired},
};

HttpResponse plainPage(int status, const QByteArray &text) {
    return {status, text, "text/plain; charset=utf-8", {}};
}

HttpResponse jsonAnswer(int status, const QJsonObject &body) {
    return {status, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json",
            {{"Cache-Control", "no-store"}}};
}

HttpResponse tokenError(int status, const QString &error) {
    return jsonAnswer(status, {{u"error"_s, error}});
}

// Where a desktop flow may be redirected: its loopback listener.
bool isLoopbackRedirect(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"http" && url.host() == u"127.0.0.1" && url.port() > 0 &&
           url.path().startsWith(u"/oauth/") && !url.hasQuery() && !url.hasFragment();
}

bool isChallenge(const QString &text) {
    return text.size() == 43 && crypto::base64UrlDecode(text.toLatin1()).has_value();
}

QUrlQuery formOf(const QByteArray &body) {
    QByteArray text = body;
    text.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(text));
}

QString single(const QUrlQuery &query, const QString &name) {
    const QStringList values = query.allQueryItemValues(name, QUrl::FullyDecoded);
    return values.size() == 1 ? values.first() : QString();
}

QString issuer() {
    return u"https://"_s + OAuthProvider::kIssuerHost;
}

} // namespace

std::optional<Failure> OAuthProvider::failureNamed(const QString &name) {
    for (const auto &entry : kFailureNames) {
        if (name == entry.name)
            return entry.failure;
    }
    return std::nullopt;
}

OAuthProvider::OAuthProvider(Clock &clock, TokenService &tokens) : clock_(clock), tokens_(tokens) {}

void OAuthProvider::setAccount(QString subject, QString email) {
    subject_ = std::move(subject);
    email_ = std::move(email);
}

bool OAuthProvider::issuedHere(const QJsonObject &claims) {
    const QString iss = claims.value(u"iss"_s).toString();
    return (iss == issuer() || iss == kIssuerHost) && claims.value(u"aud"_s).toString() == kClientId;
}

OAuthProvider::Answer OAuthProvider::handle(const HttpRequest &request) {
    if (request.path == u"/oauth/authorize" && request.method == "GET")
        return {authorize(request)};
    if (request.path == u"/oauth/token" && request.method == "POST")
        return token(request);
    return {plainPage(404, "Not found.")};
}

HttpResponse OAuthProvider::authorize(const HttpRequest &request) {
    const QUrlQuery &query = request.query;
    const QString redirectUri = single(query, u"redirect_uri"_s);
    // A bad client or redirect gets an error page, never a redirect.
    if (single(query, u"client_id"_s) != kClientId)
        return plainPage(400, "Unknown client.");
    if (!isLoopbackRedirect(redirectUri))
        return plainPage(400, "This redirect address is not allowed.");
    const QString state = single(query, u"state"_s);
    const QString challenge = single(query, u"code_challenge"_s);
    if (single(query, u"response_type"_s) != u"code" || state.isEmpty() ||
        single(query, u"code_challenge_method"_s) != u"S256" || !isChallenge(challenge))
        return plainPage(400, "This sign-in request is not valid.");

    QUrlQuery back;
    if (failure_ == Failure::Denied || failure_ == Failure::ServerError) {
        back.addQueryItem(u"error"_s, failure_ == Failure::Denied ? u"access_denied"_s : u"server_error"_s);
    } else {
        const QString code = crypto::randomToken(24);
        grants_.insert(code, {redirectUri, challenge, single(query, u"nonce"_s), subject_, email_, false});
        back.addQueryItem(u"code"_s, code);
    }
    back.addQueryItem(u"state"_s, state);
    QUrl target(redirectUri);
    target.setQuery(back);
    HttpResponse response = plainPage(302, "Redirecting.");
    response.headers.append({"Location", target.toString(QUrl::FullyEncoded).toLatin1()});
    response.headers.append({QByteArray("Cache-Control"), QByteArray("no-store")});
    return response;
}

OAuthProvider::Answer OAuthProvider::token(const HttpRequest &request) {
    const QUrlQuery form = formOf(request.body);
    if (failure_ == Failure::InvalidClient || single(form, u"client_id"_s) != kClientId ||
        !crypto::constantTimeEquals(single(form, u"client_secret"_s).toUtf8(), kClientSecret.toUtf8()))
        return {tokenError(401, u"invalid_client"_s)};
    if (single(form, u"grant_type"_s) != u"authorization_code")
        return {tokenError(400, u"unsupported_grant_type"_s)};
    const auto found = grants_.find(single(form, u"code"_s));
    if (found == grants_.end() || found->used || failure_ == Failure::InvalidGrant)
        return {tokenError(400, u"invalid_grant"_s)};
    // A code is spent by its first use, right or wrong.
    found->used = true;
    const QByteArray verifier = single(form, u"code_verifier"_s).toLatin1();
    if (single(form, u"redirect_uri"_s) != found->redirectUri ||
        crypto::base64UrlEncode(crypto::sha256(verifier)) != found->codeChallenge.toLatin1())
        return {tokenError(400, u"invalid_grant"_s)};
    if (failure_ == Failure::Html500)
        return {{500, "<html><body>Internal error</body></html>", "text/html; charset=utf-8", {}}};

    QJsonObject body{{u"access_token"_s, crypto::randomToken(24)},
                     {u"token_type"_s, u"Bearer"_s},
                     {u"expires_in"_s, 3600},
                     {u"scope"_s, u"openid email profile"_s}};
    if (failure_ != Failure::NoIdToken)
        body.insert(u"id_token"_s, idToken(*found));
    return {jsonAnswer(200, body), failure_ == Failure::Slow ? kSlowMs : 0};
}

QString OAuthProvider::idToken(const Grant &grant) const {
    const qint64 now = clock_.wallMs() / 1000;
    // Long past, not just now: a verifier whose clock is a second behind this
    // one would take a token that expires at this second as still valid.
    const bool expired = failure_ == Failure::Expired;
    QJsonObject claims{{u"iss"_s, issuer()},
                       {u"aud"_s, failure_ == Failure::WrongAudience ? u"another-client"_s : kClientId},
                       {u"sub"_s, grant.subject},
                       {u"email"_s, grant.email},
                       {u"iat"_s, expired ? now - 1200 : now},
                       {u"exp"_s, expired ? now - 600 : now + 600}};
    if (!grant.nonce.isEmpty())
        claims.insert(u"nonce"_s, failure_ == Failure::WrongNonce ? u"another-nonce"_s : grant.nonce);
    return tokens_.sign(googleIdentityPurpose(), claims);
}

} // namespace plix::devserver
