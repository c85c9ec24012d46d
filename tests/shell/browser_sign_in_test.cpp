// The browser sign-in flow over a real loopback listener, a scripted browser
// and a fake token endpoint, on the manual clock: outcomes of the token
// answer, the caps, one flow at a time, cancel, and the window coming back.
#include "shell/signin/browser_sign_in.h"

#include "core/async/deferred.h"
#include "core/time/manual_clock.h"
#include "shell/signin/oauth_values.h"
#include "shell/signin/token_endpoint.h"

#include "support/await.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using plix::shell::BrowserSignIn;
using plix::shell::CallContext;
using plix::shell::CommandError;
using plix::shell::TokenAnswer;

namespace {

// Nothing connects to these URLs: openBrowser just records the one it is given, and the fake
// endpoint ignores its URL argument. The client id and the issuers matter, because the claims are
// checked against them.
plix::shell::SignInSettings settings() {
    return {.clientId = u"client-1"_s,
            .clientSecret = u"secret-1"_s,
            .authorizeUrl = QUrl(u"http://127.0.0.1:9/oauth/authorize"_s),
            .tokenUrl = QUrl(u"http://127.0.0.1:9/oauth/token"_s),
            .issuers = {u"issuer.test"_s, u"https://issuer.test"_s}};
}

// The first and last parts are the same for every token, and the middle one carries the claims.
// Equal claims give equal text, since QJsonObject keeps its keys sorted, so a test can rebuild the
// token it expects.
QString idToken(const QJsonObject &claims) {
    return u"e30."_s + plix::shell::base64UrlText(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + u".c2ln"_s;
}

// Answers from what the consent page asked for (its nonce), or never.
class FakeTokenEndpoint final : public plix::shell::TokenEndpoint {
public:
    // Must be set before a code is delivered unless hang is true, because calling an empty
    // std::function throws. It receives the consent query since the nonce is not known until the
    // flow has started.
    std::function<TokenAnswer(const QUrlQuery &consent)> answer;
    bool hang = false;
    QUrlQuery consent;
    // The body of the latest token request. It stays empty while no exchange has been made, which
    // a test uses as proof of that.
    QByteArray form;

    QCoro::Task<TokenAnswer> post(QUrl, QByteArray body, plix::AbortSignal signal) override {
        form = body;
        if (hang) {
            // Nothing ever completes this value, so the wait can end only through the abort
            // signal, as it does when the flow gives up on the exchange.
            plix::Deferred<TokenAnswer> never;
            co_return co_await never.wait(signal);
        }
        co_return answer(consent);
    }
};

// One request of the scripted browser; its answer once the listener closed.
class BrowserRequest {
public:
    // The text is captured by copy because the connection is made later, from the event loop, when
    // the caller's temporary may be gone. The handlers also hold this, so the object has to stay
    // where it was built.
    BrowserRequest(quint16 port, const QByteArray &text) {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        QObject::connect(&socket_, &QTcpSocket::connected, &socket_, [this, text] { socket_.write(text); });
        QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { answer_ += socket_.readAll(); });
    }
    // After connectToHost the socket is no longer unconnected, so this state means that the
    // listener closed the connection or that it was refused. A refused connection gives an empty
    // answer.
    QByteArray answer() {
        plix::test::waitUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; });
        // Picks up bytes that came in with the close and were not yet taken by the readyRead
        // handler.
        return answer_ + socket_.readAll();
    }
    void waitConnected() {
        plix::test::waitUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState; });
    }

private:
    QTcpSocket socket_;
    QByteArray answer_;
};

// signIn is declared last, so the clock, the endpoint and the flags its callbacks use exist before
// it and outlive it. openBrowser is the link between the two sides: it copies the consent query
// into tokens, from where the helpers read the redirect address and state, and the endpoint reads
// the nonce.
class BrowserSignInTest : public testing::Test {
protected:
    plix::ManualClock clock;
    FakeTokenEndpoint tokens;
    std::optional<QUrl> opened;
    // What openBrowser reports back; false makes the login fail with browser_failed.
    bool browserOpens = true;
    int windowShown = 0;
    BrowserSignIn signIn{{.clock = clock,
                          .tokens = tokens,
                          .openBrowser =
                              [this](const QUrl &url) {
                                  opened = url;
                                  tokens.consent = QUrlQuery(url);
                                  return browserOpens;
                              },
                          .showMainWindow = [this] { ++windowShown; },
                          .settings = settings}};

    QCoro::Task<QString> start() { return signIn.login(CallContext{u"main"_s}); }

    // The address is percent-encoded inside the consent query, so it must be fully decoded before
    // it can be parsed as a URL. It belongs to the latest flow and changes with the next one.
    QUrl redirect() const { return QUrl(tokens.consent.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded)); }
    QString state() const { return tokens.consent.queryItemValue(u"state"_s, QUrl::FullyDecoded); }

    // "GET <callback path>?<query> HTTP/1.1" with the right Host.
    QByteArray callback(const QString &query, const QString &path = {}) const {
        // The query goes out exactly as given, so callers do their own percent-encoding. An empty
        // path stands for the flow's real callback path, and the Host carries the port of the
        // listener.
        const QUrl back = redirect();
        return "GET " + (path.isEmpty() ? back.path() : path).toUtf8() + '?' + query.toUtf8() +
               " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(back.port()) + "\r\n\r\n";
    }
    // The temporary request lives until answer() has returned, and the flow moves on while that
    // call waits.
    QByteArray send(const QByteArray &text) { return BrowserRequest(quint16(redirect().port()), text).answer(); }
    QByteArray sendCode(const QString &code = u"the-code"_s) {
        return send(callback(u"state="_s + state() + u"&code="_s + code));
    }

    static QString failureOf(QCoro::Task<QString> task) {
        try {
            plix::test::await(std::move(task));
        } catch (const CommandError &error) {
            return error.message();
        }
        return u"(succeeded)"_s;
    }
};

// Claims that pass every check of the flow: the nonce is the one this consent asked for, the
// audience matches settings(), the issuer is the second of the two accepted forms, and the expiry
// lies far ahead of the manual clock.
QJsonObject claimsFor(const QUrlQuery &consent) {
    return QJsonObject{{u"nonce"_s, consent.queryItemValue(u"nonce"_s, QUrl::FullyDecoded)},
                       {u"aud"_s, u"client-1"_s},
                       {u"iss"_s, u"https://issuer.test"_s},
                       {u"exp"_s, 4'000'000'000.0}};
}

TokenAnswer jsonAnswer(int status, const QJsonObject &body) {
    return {status, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

TEST_F(BrowserSignInTest, SignsInWithACodeBoundToThisFlow) {
    tokens.answer = [](const QUrlQuery &consent) {
        return jsonAnswer(200, {{u"id_token"_s, idToken(claimsFor(consent))}, {u"access_token"_s, u"a"_s}});
    };
    auto login = start();
    ASSERT_TRUE(opened);
    QStringList names;
    for (const auto &[name, value] : tokens.consent.queryItems())
        names << name;
    // Compares the whole list in order, so a parameter that is added, dropped or moved fails the
    // test.
    EXPECT_EQ(names, QStringList({u"client_id"_s, u"redirect_uri"_s, u"response_type"_s, u"scope"_s, u"state"_s,
                                  u"nonce"_s, u"code_challenge"_s, u"code_challenge_method"_s, u"prompt"_s}));
    EXPECT_EQ(tokens.consent.queryItemValue(u"scope"_s, QUrl::FullyDecoded), u"openid email profile"_s);
    EXPECT_EQ(redirect().host(), u"127.0.0.1"_s);
    EXPECT_TRUE(redirect().path().startsWith(u"/oauth/"_s));

    // The code is sent encoded to show that it is decoded once and encoded again on the way:
    // a%2Fcode in the callback is a/code in the token form.
    const QByteArray page = sendCode(u"a%2Fcode"_s);
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\n")) << page.constData();
    const QString token = plix::test::await(std::move(login));
    EXPECT_EQ(token, idToken(claimsFor(tokens.consent)));

    const QUrlQuery form(QString::fromLatin1(tokens.form));
    QStringList fields;
    for (const auto &[name, value] : form.queryItems())
        fields << name;
    EXPECT_EQ(fields, QStringList({u"client_id"_s, u"client_secret"_s, u"redirect_uri"_s, u"code"_s,
                                   u"code_verifier"_s, u"grant_type"_s}));
    EXPECT_EQ(form.queryItemValue(u"code"_s, QUrl::FullyDecoded), u"a/code"_s);
    // Binds the two halves of PKCE: the challenge sent with the consent must be the one derived
    // from the verifier sent with the code.
    EXPECT_EQ(plix::shell::codeChallengeFor(form.queryItemValue(u"code_verifier"_s, QUrl::FullyDecoded)),
              tokens.consent.queryItemValue(u"code_challenge"_s, QUrl::FullyDecoded));
    EXPECT_EQ(windowShown, 1);
    EXPECT_FALSE(signIn.running());
}

// The answer is a function and not a finished value because a good ID token needs the nonce of a
// flow that has not started when the table is built.
struct AnswerCase {
    const char *name;
    std::function<TokenAnswer(const QUrlQuery &)> answer;
    const char *failure;
};

TEST_F(BrowserSignInTest, TokenAnswersEndTheFlowWithTheirCodes) {
    // Starts from valid claims and replaces a single one, so nothing else can cause the refusal.
    // The inner function keeps copies of name and value, as it runs long after this call has
    // returned.
    const auto withClaim = [](const QString &name, const QJsonValue &value) {
        return [name, value](const QUrlQuery &consent) {
            QJsonObject claims = claimsFor(consent);
            claims.insert(name, value);
            return jsonAnswer(200, {{u"id_token"_s, idToken(claims)}});
        };
    };
    // The error field decides, not the HTTP status: invalid_request and invalid_grant both come
    // with 400 but end in configuration_error and exchange_failed. An answer that is not JSON is
    // exchange_failed even with status 200, while JSON without a usable id_token is invalid_token.
    const AnswerCase cases[] = {
        {"invalid client", [](const QUrlQuery &) { return jsonAnswer(401, {{u"error"_s, u"invalid_client"_s}}); },
         "configuration_error"},
        {"invalid request", [](const QUrlQuery &) { return jsonAnswer(400, {{u"error"_s, u"invalid_request"_s}}); },
         "configuration_error"},
        {"unauthorized client",
         [](const QUrlQuery &) { return jsonAnswer(400, {{u"error"_s, u"unauthorized_client"_s}}); },
         "configuration_error"},
        {"invalid grant", [](const QUrlQuery &) { return jsonAnswer(400, {{u"error"_s, u"invalid_grant"_s}}); },
         "exchange_failed"},
        {"HTML 500", [](const QUrlQuery &) { return TokenAnswer{500, "<html>oops</html>"}; }, "exchange_failed"},
        {"non-JSON 200", [](const QUrlQuery &) { return TokenAnswer{200, "id_token=x"}; }, "exchange_failed"},
        {"no id_token", [](const QUrlQuery &) { return jsonAnswer(200, {{u"access_token"_s, u"a"_s}}); },
         "invalid_token"},
        {"id_token not a string", [](const QUrlQuery &) { return jsonAnswer(200, {{u"id_token"_s, 1}}); },
         "invalid_token"},
        {"wrong nonce", withClaim(u"nonce"_s, u"other"_s), "invalid_token"},
        {"wrong audience", withClaim(u"aud"_s, u"client-2"_s), "invalid_token"},
        {"expired", withClaim(u"exp"_s, 1.0), "invalid_token"},
    };
    for (const auto &c : cases) {
        tokens.answer = c.answer;
        auto login = start();
        sendCode();
        EXPECT_EQ(failureOf(std::move(login)), QString::fromUtf8(c.failure)) << c.name;
    }
    // Eleven flows have failed after their page was served, and each brought the window back once.
    EXPECT_EQ(windowShown, int(std::size(cases)));
}

// An error in the redirect is still a valid callback when path, Host and state are right, so the
// tab gets the 200 page and the failure shows only in the login's result.
TEST_F(BrowserSignInTest, ProviderRedirectsEndTheFlowAndTheTabSaysSo) {
    const std::pair<QString, QString> cases[] = {{u"access_denied"_s, u"cancelled"_s},
                                                 {u"temporarily_unavailable"_s, u"provider_denied"_s}};
    for (const auto &[error, failure] : cases) {
        auto login = start();
        const QByteArray page = send(callback(u"state="_s + state() + u"&error="_s + error));
        EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\n")) << error.toStdString();
        EXPECT_EQ(failureOf(std::move(login)), failure);
    }
    // No token request was made: without a code there is nothing to exchange, and tokens.answer is
    // left unset here.
    EXPECT_TRUE(tokens.form.isEmpty());
}

TEST_F(BrowserSignInTest, InvalidCallbacksAreAnsweredAndTheFlowKeepsWaiting) {
    tokens.answer = [](const QUrlQuery &consent) {
        return jsonAnswer(200, {{u"id_token"_s, idToken(claimsFor(consent))}});
    };
    auto login = start();
    const QUrl back = redirect();
    // Port, path and state are right, but the Host says localhost where the redirect address has
    // 127.0.0.1. The text has to match, even though both names lead to this machine.
    const QByteArray wrongHost = "GET " + back.path().toUtf8() + "?state=" + state().toUtf8() +
                                 "&code=c HTTP/1.1\r\nHost: localhost:" + QByteArray::number(back.port()) + "\r\n\r\n";
    // Built once from the state of the running flow. They stay usable through the loop because a
    // refused request does not end that flow or change its state.
    const QByteArray requests[] = {
        callback(u"state="_s + state() + u"&code=c"_s, u"/oauth/other"_s),
        wrongHost,
        callback(u"state=other&code=c"_s),
        callback(u"state="_s + state() + u"&code="_s),
        "GET /" + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n",
        "GET /oauth/\xff\xfe HTTP/1.1\r\n\r\n",
    };
    for (const QByteArray &request : requests) {
        const QByteArray page = send(request);
        EXPECT_TRUE(page.startsWith("HTTP/1.1 400 Bad Request\r\n")) << request.left(60).constData();
    }
    // A request that stalls is refused after 2 s.
    BrowserRequest stalled(quint16(back.port()), "GET " + back.path().toUtf8());
    // The connection must be established and noticed by the listener before the clock moves, or
    // the 2 s would not yet be running. With 1'999 ms and then 1 ms, the limit is reached exactly
    // at 2'000.
    stalled.waitConnected();
    plix::test::drainEvents();
    clock.advance(1'999);
    plix::test::drainEvents();
    EXPECT_TRUE(signIn.running());
    clock.advance(1);
    EXPECT_TRUE(stalled.answer().startsWith("HTTP/1.1 400 Bad Request\r\n"));

    // After seven refused requests the same flow still accepts its proper callback.
    EXPECT_TRUE(sendCode().startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_FALSE(plix::test::await(std::move(login)).isEmpty());
}

TEST_F(BrowserSignInTest, OneFlowAtATimeAndCancelEndsIt) {
    auto first = start();
    // Kept aside because the helpers read the latest consent, which the second flow will replace.
    const QUrl firstRedirect = redirect();
    // The refused login fails at once and leaves the running one alone; the window is not brought
    // back for it.
    EXPECT_EQ(failureOf(start()), u"busy"_s);
    EXPECT_EQ(windowShown, 0);
    signIn.cancel(CallContext{u"main"_s});
    EXPECT_EQ(failureOf(std::move(first)), u"cancelled"_s);
    EXPECT_EQ(windowShown, 1);
    // The listener is gone with its flow.
    plix::test::drainEvents();
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, quint16(firstRedirect.port()));
    // Connecting has already left the unconnected state, so returning to it shows that the port
    // refused the connection.
    EXPECT_TRUE(plix::test::waitUntil([&] { return late.state() == QAbstractSocket::UnconnectedState; }));

    // The slot is free again.
    tokens.answer = [](const QUrlQuery &consent) {
        return jsonAnswer(200, {{u"id_token"_s, idToken(claimsFor(consent))}});
    };
    auto second = start();
    // A new flow gets a new redirect address, so a late callback meant for the first cannot reach
    // it.
    EXPECT_NE(redirect(), firstRedirect);
    sendCode();
    EXPECT_FALSE(plix::test::await(std::move(second)).isEmpty());
}

TEST_F(BrowserSignInTest, TimeCapsEndTheFlowAndBringTheWindowBack) {
    {
        auto login = start();
        // Stops one millisecond short to show that the flow is still alive, then adds the last one
        // to show that the limit itself ends it.
        clock.advance(BrowserSignIn::kFlowLimitMs - 1);
        plix::test::drainEvents();
        EXPECT_TRUE(signIn.running());
        clock.advance(1);
        EXPECT_EQ(failureOf(std::move(login)), u"timeout"_s);
        EXPECT_EQ(windowShown, 1);
    }
    {
        tokens.hang = true;
        auto login = start();
        // Returns once the tab has its answer; the login then hangs in the token request, and the
        // shorter exchange limit applies instead of the flow limit.
        sendCode();
        clock.advance(BrowserSignIn::kExchangeLimitMs);
        EXPECT_EQ(failureOf(std::move(login)), u"exchange_failed"_s);
        EXPECT_EQ(windowShown, 2);
    }
    {
        browserOpens = false;
        // Needs neither a callback nor a step of the clock. The window count runs on through the
        // three blocks, so it is now 3.
        EXPECT_EQ(failureOf(start()), u"browser_failed"_s);
        EXPECT_EQ(windowShown, 3);
        EXPECT_FALSE(signIn.running());
    }
}

} // namespace
