// The browser sign-in end to end: the shell's flow with its real token
// exchange against the local service's fake provider, and a scripted browser
// that follows the consent page's redirect to the loopback listener. The
// build's default settings are used, so this also shows they name that
// provider.
#include "shell/signin/browser_sign_in.h"

#include "core/time/manual_clock.h"
#include "shell/signin/proxied_token_endpoint.h"

#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::shell::BrowserSignIn;
using plix::shell::CallContext;
using plix::shell::CommandError;

namespace {

// Members are built from top to bottom and destroyed in reverse, so signIn comes last: it works
// with clock and tokens, and its callbacks reach back into the fixture through this. The settings
// are passed as a function because signIn is constructed before SetUp has started the server whose
// origin they need.
class BrowserSignInE2eTest : public testing::Test {
protected:
    void SetUp() override {
        // Keeps a proxy configured on the machine from catching the requests to the loopback
        // addresses.
        browser.setProxy(QNetworkProxy::NoProxy);
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
    }

    // The browser: the consent page, then wherever it redirects; the body of
    // the last page.
    QByteArray follow(QUrl url) {
        // Two requests cover a normal flow: the consent page answers with a Location, and the
        // loopback listener answers with the page to return. A Location in the second answer as
        // well ends in the marker text below.
        for (int hop = 0; hop < 2; ++hop) {
            QNetworkRequest request(url);
            // Qt would otherwise be free to follow the redirect itself, and the Location header
            // could not be read here.
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            std::unique_ptr<QNetworkReply> reply(browser.get(request));
            // The listener runs in this same process, so the wait has to let events through rather
            // than block.
            if (!plix::test::waitUntil([&] { return reply->isFinished(); }))
                return "(no answer)";
            const QByteArray location = reply->rawHeader("Location");
            // A refused connection also lands here: it has no Location and no body, so the result
            // is an empty byte array.
            if (location.isEmpty())
                return reply->readAll();
            url = QUrl(QString::fromLatin1(location));
        }
        return "(too many redirects)";
    }

    // The task starts running when it is called, so by the time this returns openBrowser has been
    // called and consent is set, though nothing has been awaited yet.
    QCoro::Task<QString> start() { return signIn.login(CallContext{u"main"_s}); }

    // Turns the outcome into text that can be compared: the message of a CommandError is the
    // failure code, and a login that succeeds gives a marker that equals none of the codes.
    QString failureOf(QCoro::Task<QString> task) {
        try {
            plix::test::await(std::move(task));
        } catch (const CommandError &error) {
            return error.message();
        }
        return u"(succeeded)"_s;
    }

    // The assertion leaves this helper and not the calling test, which runs on with the failure
    // recorded.
    void providerFails(const QString &failure) {
        ASSERT_EQ(server.dev("POST", u"/__dev/oauth"_s, QJsonObject{{u"failure"_s, failure}}).code(), 0);
    }

    bool tokenRequestArrived() {
        const QJsonArray requests = server.recentRequests();
        return std::any_of(requests.begin(), requests.end(), [](const QJsonValue &r) {
            return r[u"path"_s].toString() == u"/oauth/token";
        });
    }

    plix::test::DevServerFixture server;
    // Seconds behind the service's clock, as another machine's clock can be
    // and as this one is anyway once the test has run a while.
    plix::ManualClock clock{QDateTime::currentMSecsSinceEpoch() - 5'000};
    plix::shell::ProxiedTokenEndpoint tokens{clock};
    // Holds the URL of the latest flow; the next start() overwrites it.
    std::optional<QUrl> consent;
    int windowShown = 0;
    QNetworkAccessManager browser;
    BrowserSignIn signIn{{.clock = clock,
                          .tokens = tokens,
                          .openBrowser =
                              [this](const QUrl &url) {
                                  consent = url;
                                  return true;
                              },
                          .showMainWindow = [this] { ++windowShown; },
                          .settings = [this] { return plix::shell::buildSignInSettings(server.origin().toString()); }}};
};

TEST_F(BrowserSignInE2eTest, SignsInToTheServiceWithTheProvidersIdToken) {
    auto login = start();
    ASSERT_TRUE(consent);
    // Waiting for the page also runs the login's own steps, so the task needs no await before this
    // point.
    EXPECT_EQ(follow(*consent), "You can close this tab and return to Plix.");
    const QString idToken = plix::test::await(std::move(login));
    const auto signedIn = server.request("POST", u"/api/auth/google-login"_s, QJsonObject{{u"idToken"_s, idToken}});
    ASSERT_EQ(signedIn.code(), 0) << signedIn.message().toStdString();
    EXPECT_EQ(signedIn.data()[u"status"_s].toString(), u"LOGIN_COMPLETED"_s);
    EXPECT_EQ(windowShown, 1);
}

TEST_F(BrowserSignInE2eTest, EachProviderFailureEndsWithItsCode) {
    const std::pair<const char *, const char *> cases[] = {
        {"denied", "cancelled"},
        {"server_error", "provider_denied"},
        {"invalid_client", "configuration_error"},
        {"invalid_grant", "exchange_failed"},
        {"html_500", "exchange_failed"},
        {"no_id_token", "invalid_token"},
        {"wrong_nonce", "invalid_token"},
        {"wrong_audience", "invalid_token"},
        {"expired", "invalid_token"},
    };
    // The flows share one signIn, which runs one at a time, so each login is awaited to its end
    // before the next case starts.
    for (const auto &[failure, code] : cases) {
        providerFails(QString::fromLatin1(failure));
        auto login = start();
        follow(*consent);
        EXPECT_EQ(failureOf(std::move(login)), QString::fromLatin1(code)) << failure;
    }
    // A failed flow brings the window back too, once per flow: nine cases, nine calls.
    EXPECT_EQ(windowShown, int(std::size(cases)));
}

TEST_F(BrowserSignInE2eTest, ASlowTokenEndpointEndsTheExchangeAfter20Seconds) {
    providerFails(u"slow"_s);
    auto login = start();
    EXPECT_EQ(follow(*consent), "You can close this tab and return to Plix.");
    // The token request must have reached the service before the clock moves; otherwise the time
    // could pass before the exchange had begun to count it.
    ASSERT_TRUE(plix::test::waitUntil([&] { return tokenRequestArrived(); }));
    clock.advance(BrowserSignIn::kExchangeLimitMs);
    EXPECT_EQ(failureOf(std::move(login)), u"exchange_failed"_s);
}

TEST_F(BrowserSignInE2eTest, CancelMidFlowEndsItAndTheLateRedirectFindsNoListener) {
    auto login = start();
    signIn.cancel(CallContext{u"main"_s});
    EXPECT_EQ(failureOf(std::move(login)), u"cancelled"_s);
    EXPECT_EQ(windowShown, 1);
    // Lets the cancelled flow's listener finish closing before the browser tries it.
    plix::test::drainEvents();
    // The consent page still redirects, but the connection to the loopback port is refused, which
    // follow() reports as an empty body.
    EXPECT_EQ(follow(*consent), QByteArray());
}

} // namespace
