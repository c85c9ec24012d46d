// "Continue with Google" in the real window, through the shell's command
// table and browser sign-in, against a private local service whose fake
// provider a scripted browser visits: a new account lands home; a rejected
// client ends with its message and the note in the button's place.
#include "app_window.h"

#include "app/features/session/session_feature.h"
#include "app/nav/router.h"
#include "core/time/clock.h"
#include "shell/commands/shell_commands.h"
#include "shell/signin/browser_sign_in.h"
#include "shell/signin/command_sign_in_host.h"
#include "shell/signin/proxied_token_endpoint.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::test::AppWindow;
using plix::test::waitUntil;

namespace {

// Opens the consent page and follows its redirect, as a browser tab would.
class ScriptedBrowser {
public:
    ScriptedBrowser() { network_.setProxy(QNetworkProxy::NoProxy); }
    // Fetches one address and, from the finished handler, calls itself for each Location header
    // until a page comes without one; that body becomes lastPage. True means only that the request
    // was started: the visit goes on in the event loop, after the caller has returned.
    bool open(const QUrl &url) {
        QNetworkRequest request(url);
        // Qt would otherwise follow redirects by itself and the handler would not see each
        // Location.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = network_.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            reply->deleteLater();
            const QByteArray location = reply->rawHeader("Location");
            if (!location.isEmpty())
                open(QUrl(QString::fromLatin1(location)));
            else
                lastPage = reply->readAll();
        });
        return true;
    }
    QByteArray lastPage;

private:
    QNetworkAccessManager network_;
};

// Connects the real sign-in parts to the scripted browser: the window calls the host, the host
// goes through the dispatcher, and the command reaches signIn through services. Members are
// declared in dependency order, as signIn refers to tokens, services to signIn and host to
// dispatcher.
class GoogleSignInEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        ASSERT_TRUE(profile.isValid());
        plix::shell::addShellCommands(dispatcher, services);
    }

    plix::test::DevServerFixture server;
    QTemporaryDir profile;
    ScriptedBrowser browser;
    int windowShown = 0;
    plix::shell::ProxiedTokenEndpoint tokens{plix::SystemClock::instance()};
    // The callbacks run later than this initialiser. The settings one in particular asks for the
    // server's origin when called, because the server is started only in SetUp.
    plix::shell::BrowserSignIn signIn{
        {.clock = plix::SystemClock::instance(),
         .tokens = tokens,
         .openBrowser = [this](const QUrl &url) { return browser.open(url); },
         .showMainWindow = [this] { ++windowShown; },
         .settings = [this] { return plix::shell::buildSignInSettings(server.origin().toString()); }}};
    plix::shell::ShellServices services{.signIn = &signIn, .signInMarket = true};
    plix::shell::CommandDispatcher dispatcher;
    plix::shell::CommandSignInHost host{dispatcher};
};

TEST_F(GoogleSignInEndToEnd, ANewAccountSignsInThroughTheBrowserAndLandsHome) {
    AppWindow app(profile.path(), server.origin(), plix::Market::Overseas, &host);
    QQuickItem *google = app.waitFor(u"continueWithGoogle"_s);
    ASSERT_TRUE(google);
    // find also returns hidden items, so the note is expected to be in the tree, just not shown.
    EXPECT_FALSE(app.find(u"googleUnavailable"_s)->isVisible());
    app.click(google);
    ASSERT_TRUE(waitUntil([&] { return app.root().router().current() == u"/onboarding/profile"_s; }))
        << app.root().feature<plix::app::SessionFeature>().signIn().errorText().toStdString();
    EXPECT_EQ(app.root().feature<plix::app::SessionFeature>().auth().status(), plix::app::AuthStore::Status::Authed);
    // The final page of the redirect chain, which shows that the browser was led all the way
    // through and not just that the client signed in.
    EXPECT_EQ(browser.lastPage, "You can close this tab and return to Plix.");
    EXPECT_EQ(windowShown, 1);
}

TEST_F(GoogleSignInEndToEnd, ARejectedClientEndsWithItsMessageAndTheNote) {
    // Set before the window opens, so the sign-in started by the click below already meets the
    // rejection.
    ASSERT_EQ(server.dev("POST", u"/__dev/oauth"_s, QJsonObject{{u"failure"_s, u"invalid_client"_s}}).code(), 0);
    AppWindow app(profile.path(), server.origin(), plix::Market::Overseas, &host);
    app.click(app.waitFor(u"continueWithGoogle"_s));
    // waitFor needs the item visible, so this marks the end of the failed attempt; the checks
    // below can then read the state without waiting.
    ASSERT_TRUE(app.waitFor(u"googleUnavailable"_s));
    auto &flow = app.root().feature<plix::app::SessionFeature>().signIn();
    EXPECT_TRUE(flow.errorText().contains(u"configuration"_s)) << flow.errorText().toStdString();
    EXPECT_FALSE(app.find(u"continueWithGoogle"_s)->isVisible());
    EXPECT_EQ(app.root().router().current(), u"/login"_s);
    // A failed attempt brings the main window forward as well, and once, just like a successful
    // one.
    EXPECT_EQ(windowShown, 1);
}

} // namespace
