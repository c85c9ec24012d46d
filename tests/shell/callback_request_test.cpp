// The loopback callback's rules and the ID token's binding checks, case by
// case: every malformed form must be refused, the good ones read exactly.
#include "shell/signin/callback_request.h"
#include "shell/signin/id_token_check.h"
#include "shell/signin/oauth_values.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::shell::CallbackOutcome;
using Kind = CallbackOutcome::Kind;

namespace {

// The request texts in the table below spell these three values out, so a change here has to be
// made there too.
const QString kHost = u"127.0.0.1:5555"_s;
const QString kPath = u"/oauth/cb-token"_s;
const QString kState = u"flow-state"_s;

// Each header passed in must bring its own line end; the last one added here is the empty line
// that closes the header block.
QByteArray get(const QByteArray &target, const QByteArray &headers = "Host: 127.0.0.1:5555\r\n") {
    return "GET " + target + " HTTP/1.1\r\n" + headers + "\r\n";
}

struct CallbackCase {
    const char *name;
    QByteArray request;
    Kind kind;
    // Stays empty for the kinds other than Code, and the test checks that too, so a refused
    // callback must not hand out a code.
    const char *code = "";
};

// The refused rows stay close to an accepted one, so the named difference is what refuses them.
// Repeated state or Host is refused even when both values are equal, and an error next to a code
// is refused even if that code is empty. The oversize row still carries the right Host, after 8200
// bytes of padding, so its size is the reason.
const CallbackCase kCallbackCases[] = {
    {"code", get("/oauth/cb-token?state=flow-state&code=abc"), Kind::Code, "abc"},
    {"code decoded", get("/oauth/cb-token?code=a%2Fb%20c&state=flow-state"), Kind::Code, "a/b c"},
    {"host name in any case", get("/oauth/cb-token?state=flow-state&code=abc", "hOsT:  127.0.0.1:5555 \r\n"),
     Kind::Code, "abc"},
    {"refused consent", get("/oauth/cb-token?state=flow-state&error=access_denied"), Kind::Cancelled},
    {"provider error", get("/oauth/cb-token?state=flow-state&error=server_error"), Kind::ProviderDenied},
    {"error with code", get("/oauth/cb-token?state=flow-state&error=access_denied&code=abc"), Kind::Invalid},
    {"error with empty code", get("/oauth/cb-token?state=flow-state&error=access_denied&code="), Kind::Invalid},
    {"empty error", get("/oauth/cb-token?state=flow-state&error=&code=abc"), Kind::Invalid},
    {"error twice", get("/oauth/cb-token?state=flow-state&error=a&error=b"), Kind::Invalid},
    {"wrong path", get("/oauth/other?state=flow-state&code=abc"), Kind::Invalid},
    {"path prefix only", get("/oauth/cb-token/x?state=flow-state&code=abc"), Kind::Invalid},
    {"fragment", get("/oauth/cb-token?state=flow-state&code=abc#x"), Kind::Invalid},
    {"wrong state", get("/oauth/cb-token?state=other&code=abc"), Kind::Invalid},
    {"state twice", get("/oauth/cb-token?state=flow-state&state=flow-state&code=abc"), Kind::Invalid},
    {"no state", get("/oauth/cb-token?code=abc"), Kind::Invalid},
    {"empty code", get("/oauth/cb-token?state=flow-state&code="), Kind::Invalid},
    {"code twice", get("/oauth/cb-token?state=flow-state&code=a&code=b"), Kind::Invalid},
    {"no code", get("/oauth/cb-token?state=flow-state"), Kind::Invalid},
    {"other host", get("/oauth/cb-token?state=flow-state&code=abc", "Host: localhost:5555\r\n"), Kind::Invalid},
    {"two hosts", get("/oauth/cb-token?state=flow-state&code=abc", "Host: 127.0.0.1:5555\r\nHost: 127.0.0.1:5555\r\n"),
     Kind::Invalid},
    {"no host", get("/oauth/cb-token?state=flow-state&code=abc", "Accept: */*\r\n"), Kind::Invalid},
    {"POST", "POST /oauth/cb-token?state=flow-state&code=abc HTTP/1.1\r\nHost: 127.0.0.1:5555\r\n\r\n", Kind::Invalid},
    {"HTTP/1.0", "GET /oauth/cb-token?state=flow-state&code=abc HTTP/1.0\r\nHost: 127.0.0.1:5555\r\n\r\n",
     Kind::Invalid},
    {"double space", "GET  /oauth/cb-token?state=flow-state&code=abc HTTP/1.1\r\nHost: 127.0.0.1:5555\r\n\r\n",
     Kind::Invalid},
    {"oversize", get("/oauth/cb-token?state=flow-state&code=abc", "X-Pad: " + QByteArray(8200, 'a') + "\r\nHost: 127.0.0.1:5555\r\n"),
     Kind::Invalid},
};

class CallbackRules : public testing::TestWithParam<CallbackCase> {};

TEST_P(CallbackRules, ReadsOnlyWellFormedCallbacks) {
    const auto &c = GetParam();
    // The host, path and state are arguments, so the rules can be tested without a listener or a
    // running flow.
    const CallbackOutcome outcome = plix::shell::parseCallback(c.request, kHost, kPath, kState);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.code, QString::fromUtf8(c.code));
}

INSTANTIATE_TEST_SUITE_P(Cases, CallbackRules, testing::ValuesIn(kCallbackCases),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // HTTP/1.0 becomes HTTP_1_0. Names in the table must still differ
                             // after this change, because duplicates are rejected. The cast
                             // matters since isalnum is undefined for negative char values.
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(CallbackAnswer, IsAShortPlainTextPageThatClosesTheConnection) {
    const QByteArray closing = plix::shell::callbackAnswer(true);
    const QByteArray body = "You can close this tab and return to Plix.";
    // Compares the whole answer byte for byte, so header order counts as well. The length is taken
    // from the body, 42 bytes here.
    EXPECT_EQ(closing, "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                           QByteArray::number(body.size()) +
                           "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n"
                           "Content-Security-Policy: default-src 'none'\r\nConnection: close\r\n\r\n" + body);
    const QByteArray invalid = plix::shell::callbackAnswer(false);
    EXPECT_TRUE(invalid.startsWith("HTTP/1.1 400 Bad Request\r\n"));
    // Including the empty line in the match shows that the body is this sentence and nothing
    // before it.
    EXPECT_TRUE(invalid.endsWith("\r\n\r\nInvalid sign-in callback. Return to Plix and try again."));
}

// ID tokens.

constexpr qint64 kNow = 1'700'000'000;

// Matches the binding used in the test below and expires 60 seconds after kNow, at 1'700'000'060.
QJsonObject goodClaims() {
    return QJsonObject{{u"nonce"_s, u"n-1"_s},
                       {u"aud"_s, u"client-1"_s},
                       {u"iss"_s, u"issuer.test"_s},
                       {u"exp"_s, double(kNow + 60)}};
}

// Takes raw bytes, not an object, so that payloads which are not JSON or not an object can be
// wrapped in an otherwise well-formed token.
QString tokenOf(const QByteArray &payload) {
    return u"eyJhbGciOiJSUzI1NiJ9."_s + plix::shell::base64UrlText(payload) + u".c2ln"_s;
}

// Changes one claim of the good set; an undefined value removes it. Passing the value a claim
// already has gives the unchanged good token.
QString tokenWith(const QString &claim, const QJsonValue &value) {
    QJsonObject claims = goodClaims();
    if (value.isUndefined())
        claims.remove(claim);
    else
        claims.insert(claim, value);
    return tokenOf(QJsonDocument(claims).toJson(QJsonDocument::Compact));
}

// Good claims whose payload, spelt in the standard alphabet, holds '+' or '/'.
QString standardAlphabetToken() {
    // Base64 writes / for the six bits 63 and + for 62, which are the low bits of ? and >. One of
    // them shows up as soon as such a character is the third byte of its group of three. Each
    // round moves the > by one byte, and two ? and a > in a row always cover a third place, so the
    // loop ends by its second round.
    for (QString pad = u"?"_s;; pad += u'?') {
        QJsonObject claims = goodClaims();
        claims.insert(u"pad"_s, pad + u">"_s);
        // The padding is left off so that the alphabet is the only thing wrong with the token.
        const QByteArray standard =
            QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(QByteArray::OmitTrailingEquals);
        if (standard.contains('+') || standard.contains('/'))
            return u"eyJhbGciOiJSUzI1NiJ9."_s + QString::fromLatin1(standard) + u".c2ln"_s;
    }
}

struct TokenCase {
    const char *name;
    QString token;
    bool bound;
};

TEST(IdTokenBinding, HoldsOnlyForThisFlowClientAndIssuerBeforeExpiry) {
    // Sets the nonce to the value it already has, which makes this the plain good token that the
    // malformed ones are cut from.
    const QString good = tokenWith(u"nonce"_s, u"n-1"_s);
    const QString middle = good.section(u'.', 1, 1);
    // The expiry must be later than now: 1'700'000'000 is refused and 1'700'000'001 passes. It
    // must also be a whole number, so kNow + 60.5 fails although it lies ahead. The audience has
    // to be the plain string, and a list is refused even when it holds the right client.
    const TokenCase cases[] = {
        {"good", good, true},
        {"issuer in its https form", tokenWith(u"iss"_s, u"https://issuer.test"_s), true},
        {"two parts", good.section(u'.', 0, 1), false},
        {"four parts", good + u".x"_s, false},
        {"padded payload", good.section(u'.', 0, 0) + u"."_s + middle + u"=."_s + good.section(u'.', 2), false},
        {"standard alphabet", standardAlphabetToken(), false},
        {"payload not JSON", tokenOf("not json"), false},
        {"payload an array", tokenOf("[1]"), false},
        {"no nonce", tokenWith(u"nonce"_s, QJsonValue::Undefined), false},
        {"other nonce", tokenWith(u"nonce"_s, u"n-2"_s), false},
        {"nonce not a string", tokenWith(u"nonce"_s, 1), false},
        {"other audience", tokenWith(u"aud"_s, u"client-2"_s), false},
        {"audience as a list", tokenWith(u"aud"_s, QJsonArray{u"client-1"_s}), false},
        {"other issuer", tokenWith(u"iss"_s, u"http://issuer.test"_s), false},
        {"no issuer", tokenWith(u"iss"_s, QJsonValue::Undefined), false},
        {"expires this second", tokenWith(u"exp"_s, double(kNow)), false},
        {"expires next second", tokenWith(u"exp"_s, double(kNow + 1)), true},
        {"exp a string", tokenWith(u"exp"_s, QString::number(kNow + 60)), false},
        {"exp a fraction", tokenWith(u"exp"_s, kNow + 60.5), false},
        {"exp negative", tokenWith(u"exp"_s, -1), false},
        {"no exp", tokenWith(u"exp"_s, QJsonValue::Undefined), false},
    };
    // The time is in seconds, the unit of the exp claim, and not in the milliseconds the manual
    // clock counts.
    const plix::shell::IdTokenBinding binding{.nonce = u"n-1"_s,
                                              .clientId = u"client-1"_s,
                                              .issuers = {u"issuer.test"_s, u"https://issuer.test"_s},
                                              .nowSeconds = kNow};
    for (const auto &c : cases)
        EXPECT_EQ(plix::shell::idTokenBound(c.token, binding), c.bound) << c.name;
}

TEST(OAuthValues, FlowTokensAndChallengeAreUnpaddedBase64Url) {
    const QString token = plix::shell::randomFlowToken();
    // 43 characters are what 32 bytes take without padding: ten groups of three give 40, and the
    // two bytes left give 3 more. It is also the shortest length PKCE allows for a verifier.
    EXPECT_EQ(token.size(), 43);
    EXPECT_NE(token, plix::shell::randomFlowToken());
    // Decoding succeeds only for the URL alphabet without padding, so this checks the characters
    // as well as the length.
    EXPECT_TRUE(plix::shell::decodeBase64Url(token.toLatin1()).has_value());
    // The PKCE example pair of RFC 7636, appendix B.
    EXPECT_EQ(plix::shell::codeChallengeFor(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s),
              u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s);
}

} // namespace
