// The launch configuration and the display language against a local
// plix-devserver serving a launch file, on the composition root's HTTP client
// and a real sign-in.
#include "core/http/app_http_client.h"
#include "core/http/qt_network_transport.h"
#include "core/launch/display_locale_store.h"
#include "core/launch/launch_api.h"
#include "core/launch/launch_store.h"
#include "core/session/auth_api.h"
#include "core/session/auth_controller.h"
#include "core/session/auth_http_session.h"
#include "core/session/session_store.h"
#include "core/storage/memory_key_value_store.h"
#include "core/storage/memory_secret_store.h"
#include "core/time/manual_clock.h"
#include "support/await.h"
#include "support/devserver_fixture.h"
#include "support/qt_printers.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::await;

// Served by the dev server and compared as a whole after the sync, so keys that no typed field
// covers, such as "experiment", have to survive too. The dock is switched on here although the
// overseas market must not show it, and the language mode starts at "system" so that a later "ko"
// can only come from the user's choice.
const QJsonObject kLaunchFile{
    {u"routerConfig"_s, QJsonObject{{u"startUpPage"_s, u"/add-friends"_s}}},
    {u"conversationConfig"_s, QJsonObject{{u"supportScenes"_s, QJsonArray{u"GROUP"_s}}}},
    {u"experiment"_s, QJsonObject{{u"bucket"_s, 7}}},
    {u"settings"_s,
     QJsonObject{{u"contentShare"_s, QJsonObject{{u"enabled"_s, true}, {u"externalEnabled"_s, true}}},
                 {u"displayLocale"_s, QJsonObject{{u"enabled"_s, true}, {u"mode"_s, u"system"_s}}},
                 {u"dock"_s, QJsonObject{{u"enabled"_s, true}}},
                 {u"splitLayoutConfig"_s, QJsonObject{{u"enabled"_s, false}}}}},
};

// Runs while the fixture's members are being initialised, before SetUp, because the server needs
// the path when it is constructed.
QString writeLaunchFile(const QTemporaryDir &dir) {
    const QString path = dir.filePath(u"launch.json"_s);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(kLaunchFile).toJson());
    return path;
}

class LaunchIntegrationTest : public ::testing::Test {
protected:
    // Must stay declared before the server, whose initialiser writes the launch file into this
    // directory. Members are also destroyed in reverse order, so the directory outlasts the server
    // that reads from it.
    QTemporaryDir dir;
    test::DevServerFixture server{{.launchFile = writeLaunchFile(dir)}};
    QString origin;
    QtNetworkTransport transport;
    ManualClock clock;
    MemoryKeyValueStore storage;
    MemorySecretStore secrets;
    GroupRequestContext groupContext;
    AuthErrorHandler authErrors;
    NullAnalyticsSink analytics;
    AuthHttpSession session;
    std::unique_ptr<SessionStore> sessions;
    std::unique_ptr<AccountGroupContext> groups;
    std::unique_ptr<DisplayLocaleStore> locale;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<AuthApi> authApi;
    std::unique_ptr<AuthController> controller;
    std::unique_ptr<LaunchApi> launchApi;
    std::unique_ptr<LaunchStore> launch;

    void SetUp() override {
        // Checked before the server starts, so a missing directory shows up as itself and not as a
        // strange launch configuration.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        // Reduced to scheme, host and port, without a trailing slash, so that API paths can be
        // appended. The lambdas below read this member when they are called and do not hold a
        // copy.
        origin = server.origin().toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
        sessions = createSessionStore(storage, secrets, [this] { return origin; });
        groups = std::make_unique<AccountGroupContext>(groupContext, [this] { return origin; }, session);
        // Requests read the display locale when they are prepared.
        http = createAppHttpClient({.transport = &transport,
                                    .session = &session,
                                    .groups = groups.get(),
                                    .authErrorHandler = &authErrors,
                                    .analytics = &analytics,
                                    .clock = &clock,
                                    .apiBaseUrl = [this] { return origin; },
                                    .baseQuery = [] { return QueryParams(); },
                                    .displayLocale = [this] { return locale->requestLocale(); }});
        // The client and the locale store need each other. The client only calls back for the
        // locale when it prepares a request, so it can be built first, provided that no request is
        // made before this line has run.
        locale = std::make_unique<DisplayLocaleStore>(DisplayLocaleStoreDeps{
            .storage = &storage, .clock = &clock, .http = http.get(), .market = Market::Overseas,
            .preferredLanguages = [] { return QStringList{u"en-US"_s}; }});
        authApi = createAuthApi(*http);
        controller = std::make_unique<AuthController>(*authApi, *sessions);
        // Closes a second circle: the session serves the client, the client the auth API, and that
        // the controller. The session can be given its controller only once all of them exist.
        session.attach(*controller);
        launchApi = std::make_unique<LaunchApi>(*http, u"1.11.1"_s, [] { return false; });
        launch = std::make_unique<LaunchStore>(LaunchStoreDeps{.api = launchApi.get(),
                                                               .storage = &storage,
                                                               .clock = &clock,
                                                               .displayLocale = locale.get(),
                                                               .apiOrigin = [this] { return origin; },
                                                               .market = Market::Overseas});
    }

    // Asks for a code first and then verifies with the fixed one that the dev server accepts.
    // Returns the account number that the launch calls and storage keys need.
    QString signIn(const QString &email) {
        await(controller->sendEmailOtp({email}));
        return await(controller->verifyEmailOtp({email, test::DevServerFixture::kFixedOtp})).userNo;
    }
};

TEST_F(LaunchIntegrationTest, SyncsTheLaunchFileAndTheChosenLanguageRidesOnTheNextOne) {
    const QString userNo = signIn(u"launch@example.test"_s);
    ASSERT_FALSE(userNo.isEmpty());

    await(launch->sync(userNo));
    const LaunchSnapshot &s = launch->snapshot();
    ASSERT_TRUE(s.fresh);
    // The whole document is kept, not only the parts read into typed fields.
    EXPECT_EQ(s.result->json, kLaunchFile);
    EXPECT_EQ(s.result->routerConfig->startUpPage, u"/add-friends"_s);
    EXPECT_TRUE(s.contentShareEnabled);
    EXPECT_TRUE(s.contentShareExternalEnabled);
    EXPECT_FALSE(launch->isDockEnabledNow(true)); // never overseas
    EXPECT_FALSE(launch->splitLayoutEnabled());
    EXPECT_TRUE(locale->snapshot().enabled);
    // The configuration is also cached as JSON text under the account's own key.
    EXPECT_EQ(QJsonDocument::fromJson(storage.entries().value(LaunchStore::cacheKey(userNo)).toUtf8()).object(),
              kLaunchFile);

    // The choice goes to the service, which serves it in the next configuration.
    clock.advance(1);
    await(locale->setMode(DisplayLocaleMode::Ko));
    // Setting the mode does not wait for the write to be answered, so the test watches the
    // server's request log, for up to five seconds, until the write shows status 200.
    ASSERT_TRUE(test::waitUntil([&] {
        for (const QJsonValue &request : server.recentRequests()) {
            if (request[u"path"_s] == u"/api/me/display-locale"_s && request[u"status"_s] == 200)
                return true;
        }
        return false;
    }, 5000));
    const QJsonObject settings = await(launch->fetchSettings());
    // The launch file itself says "system", so "ko" shows that the service stored the choice and
    // puts it over the file's value.
    EXPECT_EQ(settings[u"displayLocale"_s][u"mode"_s], u"ko"_s);

    // A later start on another device: the service's mode is adopted.
    await(locale->switchAccount(std::nullopt));
    // Removes the account's stored mode while the store is signed out, so the next load for this
    // account finds nothing. A copy under "anon" does not count for a signed-in account, which
    // leaves the service as the only source of "ko".
    await(storage.remove(DisplayLocaleStore::storageKey(userNo)));
    await(launch->sync(std::nullopt));
    await(launch->sync(userNo));
    EXPECT_EQ(locale->snapshot().mode, DisplayLocaleMode::Ko);
    EXPECT_EQ(locale->activeLocale(), u"ko-KR"_s);
}

} // namespace
} // namespace plix
