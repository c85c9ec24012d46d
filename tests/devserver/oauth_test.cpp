// The fake provider of the desktop's browser sign-in: what its consent page
// and token endpoint refuse, single use of codes, the verifier, its failure
// switches, and /api/auth/google-login taking only its own tokens.
#include "server_test.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

const QString kClientId = u"plix-desktop.dev-client"_s;
const QString kSecret = u"plix-dev-client-secret"_s;
const QString kVerifier = u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s;
// Belongs to kVerifier: under S256 the challenge is the SHA-256 of the verifier in unpadded
// base64url. Change one and the other must be recomputed, or each exchange that should succeed
// fails.
const QString kChallenge = u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s;
// Nothing has to listen here, since the tests read the redirect instead of following it.
const QString kRedirect = u"http://127.0.0.1:40001/oauth/cb"_s;

// Holds copies of what a test looks at, so it stays valid after the reply is deleted.
struct RawAnswer {
    int status = 0;
    QByteArray location;
    QByteArray contentType;
    QByteArray body;
    // A body that is not a JSON object gives an empty object, so looking up a field in an HTML
    // error page yields an undefined value and no crash.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// The helpers follow the sign-in in order: authorize() gets the redirect, codeFrom() takes the
// code out of it, token() exchanges the code, and googleLogin() hands the ID token to the service.
// fail() switches the provider's behaviour between those steps.
class OAuthTest : public ServerTest {
protected:
    RawAnswer send(QNetworkRequest request, const QByteArray &method, const QByteArray &body = {}) {
        // Redirects are left alone because the Location header of the 302 is the result: it
        // carries the code or the error.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, body));
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->rawHeader("Location"),
                reply->rawHeader("Content-Type"), reply->readAll()};
    }
    // Sends a complete, valid request except for the given changes, matched by name; a name that
    // is not in the list below has no effect. A null value drops the parameter altogether, so
    // {state, QString()} sends no state at all, while an empty but non-null string would still be
    // sent.
    RawAnswer authorize(const QList<std::pair<QString, QString>> &changes = {}) {
        QUrlQuery query;
        QList<std::pair<QString, QString>> items = {{u"client_id"_s, kClientId},
                                                    {u"redirect_uri"_s, kRedirect},
                                                    {u"response_type"_s, u"code"_s},
                                                    {u"scope"_s, u"openid email profile"_s},
                                                    {u"state"_s, u"st"_s},
                                                    {u"nonce"_s, u"nn"_s},
                                                    {u"code_challenge"_s, kChallenge},
                                                    {u"code_challenge_method"_s, u"S256"_s}};
        for (auto &[name, value] : items) {
            for (const auto &[changed, to] : changes)
                if (changed == name)
                    value = to;
            // QUrlQuery expects values that are already encoded, as it does not escape delimiters
            // such as "&" or a literal "%" itself. The scope goes in as openid%20email%20profile.
            if (!value.isNull())
                query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        }
        QUrl url = server->origin();
        url.setPath(u"/oauth/authorize"_s);
        url.setQuery(query);
        return send(QNetworkRequest(url), "GET");
    }
    // Empty when the redirect carries no code, as after a refusal, which has no Location.
    QString codeFrom(const RawAnswer &answer) {
        return QUrlQuery(QUrl(QString::fromLatin1(answer.location))).queryItemValue(u"code"_s, QUrl::FullyDecoded);
    }
    // The defaults make a correct exchange for a code from authorize(), so a test overrides just
    // the one value it wants to be wrong.
    RawAnswer token(const QString &code, const QString &verifier = kVerifier, const QString &redirect = kRedirect,
                    const QString &secret = kSecret) {
        QUrlQuery form;
        for (const auto &[name, value] : {std::pair{u"client_id"_s, kClientId}, {u"client_secret"_s, secret},
                                          {u"redirect_uri"_s, redirect}, {u"code"_s, code},
                                          {u"code_verifier"_s, verifier}, {u"grant_type"_s, u"authorization_code"_s}})
            form.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        QUrl url = server->origin();
        url.setPath(u"/oauth/token"_s);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
        // FullyEncoded keeps the escapes made above, which leaves plain ASCII, so toLatin1() loses
        // nothing.
        return send(request, "POST", form.toString(QUrl::FullyEncoded).toLatin1());
    }
    // The switch lives in the service and outlasts the call; "none" brings back the normal
    // answers. A failed assertion here leaves only this helper, and the test goes on.
    void fail(const QString &failure) {
        ASSERT_EQ(server->dev("POST", u"/__dev/oauth"_s, QJsonObject{{u"failure"_s, failure}}).code(), 0);
    }
    // Returns the HTTP status alone: 200 for a token the service takes, 401 for one it refuses.
    int googleLogin(const QString &idToken) {
        return server->request("POST", u"/api/auth/google-login"_s, QJsonObject{{u"idToken"_s, idToken}}).httpStatus;
    }

    QNetworkAccessManager network;
};

TEST_F(OAuthTest, ConsentPageRefusesWhatARealProviderRefuses) {
    // Each entry spoils one parameter of an otherwise valid request, so a refusal can be pinned on
    // it. The redirect must be http on a loopback address with the expected path, and "short"
    // cannot be an S256 challenge, which has 43 characters (32 bytes in unpadded base64url).
    const QList<std::pair<QString, QString>> refused[] = {
        {{u"client_id"_s, u"someone-else"_s}},
        {{u"redirect_uri"_s, u"http://example.com/oauth/cb"_s}},
        {{u"redirect_uri"_s, u"https://127.0.0.1:40001/oauth/cb"_s}},
        {{u"redirect_uri"_s, u"http://127.0.0.1:40001/elsewhere"_s}},
        {{u"state"_s, QString()}},
        {{u"code_challenge_method"_s, u"plain"_s}},
        {{u"code_challenge"_s, u"short"_s}},
        {{u"response_type"_s, u"token"_s}},
    };
    for (const auto &changes : refused) {
        const RawAnswer answer = authorize(changes);
        EXPECT_EQ(answer.status, 400) << changes.first().first.toStdString();
        // Without a Location the browser stays on the provider's page and is not sent to an
        // address that was just refused.
        EXPECT_TRUE(answer.location.isEmpty());
    }
}

TEST_F(OAuthTest, CodeIsExchangedOnceWithItsVerifierForAnIdTokenTheServiceAccepts) {
    const RawAnswer consent = authorize();
    ASSERT_EQ(consent.status, 302);
    const QUrl back(QString::fromLatin1(consent.location));
    // The code and state are in the query; without it the address must be exactly the one that was
    // asked for.
    EXPECT_EQ(back.toString(QUrl::RemoveQuery), kRedirect);
    EXPECT_EQ(QUrlQuery(back).queryItemValue(u"state"_s), u"st"_s);

    EXPECT_EQ(token(codeFrom(consent), kVerifier, kRedirect, u"wrong"_s).json().value(u"error"_s), u"invalid_client"_s);
    // A wrong verifier spends the code.
    EXPECT_EQ(token(codeFrom(consent), kChallenge).json().value(u"error"_s), u"invalid_grant"_s);
    // Everything in this request is right, so invalid_grant can only mean that the code is gone.
    EXPECT_EQ(token(codeFrom(consent)).json().value(u"error"_s), u"invalid_grant"_s);

    // A fresh code is needed, as the first one is spent. Only the port differs, 40002 for 40001,
    // and that is enough: the redirect must repeat the one the code was issued for.
    const QString other = codeFrom(authorize());
    EXPECT_EQ(token(other, kVerifier, u"http://127.0.0.1:40002/oauth/cb"_s).json().value(u"error"_s),
              u"invalid_grant"_s);

    const QString good = codeFrom(authorize());
    const RawAnswer exchanged = token(good);
    ASSERT_EQ(exchanged.status, 200) << exchanged.body.constData();
    const QString idToken = exchanged.json().value(u"id_token"_s).toString();
    // An ID token is three base64url parts joined by dots, header, claims and signature; section 1
    // is the claims. The nonce must come back unchanged from the authorize request.
    const QJsonObject claims =
        QJsonDocument::fromJson(QByteArray::fromBase64(idToken.section(u'.', 1, 1).toLatin1(),
                                                       QByteArray::Base64UrlEncoding))
            .object();
    EXPECT_EQ(claims.value(u"nonce"_s), u"nn"_s);
    EXPECT_EQ(claims.value(u"aud"_s), kClientId);
    EXPECT_EQ(claims.value(u"iss"_s), u"https://oauth.plix-devserver.test"_s);
    EXPECT_EQ(googleLogin(idToken), 200);
    // A successful exchange spends the code as well.
    EXPECT_EQ(token(good).status, 400);
}

TEST_F(OAuthTest, FailureSwitchesChangeWhatTheProviderAnswers) {
    // Denial travels back through the redirect, as an error parameter in place of the code.
    fail(u"denied"_s);
    EXPECT_EQ(QUrlQuery(QUrl(QString::fromLatin1(authorize().location))).queryItemValue(u"error"_s),
              u"access_denied"_s);
    fail(u"server_error"_s);
    EXPECT_EQ(QUrlQuery(QUrl(QString::fromLatin1(authorize().location))).queryItemValue(u"error"_s),
              u"server_error"_s);

    const std::pair<const char *, int> tokenFailures[] = {
        {"invalid_client", 401}, {"invalid_grant", 400}, {"html_500", 500}};
    for (const auto &[failure, status] : tokenFailures) {
        // The code is fetched with the switch off and the failure set afterwards, so that only the
        // token endpoint is affected.
        fail(u"none"_s);
        const QString code = codeFrom(authorize());
        fail(QString::fromLatin1(failure));
        EXPECT_EQ(token(code).status, status) << failure;
    }

    // Tokens the client would refuse are refused by the service too.
    for (const char *failure : {"wrong_audience", "expired"}) {
        fail(u"none"_s);
        const QString code = codeFrom(authorize());
        fail(QString::fromLatin1(failure));
        // Here the exchange still gives an ID token; it is the token's content that must be
        // refused at login.
        EXPECT_EQ(googleLogin(token(code).json().value(u"id_token"_s).toString()), 401) << failure;
    }
    fail(u"none"_s);
    const QString code = codeFrom(authorize());
    // The status is 200 although the token is absent, so a client cannot go by the status alone.
    fail(u"no_id_token"_s);
    const RawAnswer bare = token(code);
    EXPECT_EQ(bare.status, 200);
    EXPECT_FALSE(bare.json().contains(u"id_token"_s));

    EXPECT_EQ(server->dev("POST", u"/__dev/oauth"_s, QJsonObject{{u"failure"_s, u"bogus"_s}}).httpStatus, 400);
}

} // namespace
} // namespace plix::test
