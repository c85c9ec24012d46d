// Sign-in, restore, refresh and sign-out against a local plix-devserver, on
// the real HTTP client, the on-disk stores and QtNetwork.
#include "core/env/api_response.h"
#include "core/http/app_http_client.h"
#include "core/http/qt_network_transport.h"
#include "core/session/auth_api.h"
#include "core/session/auth_controller.h"
#include "core/session/auth_http_session.h"
#include "core/session/session_store.h"
#include "core/storage/file_secret_store.h"
#include "core/storage/sqlite_key_value_store.h"
#include "core/time/manual_clock.h"
#include "session_test_support.h"
#include "support/await.h"
#include "support/devserver_fixture.h"
#include "support/qt_printers.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::await;

// Records each request on its way to the real network, so a test can count what the client sent,
// replays included.
class CountingTransport final : public HttpTransport {
public:
    QtNetworkTransport network;
    QStringList paths;

    QCoro::Task<TransportResponse> send(TransportRequest request) override {
        // The path is taken before the request is moved away. It is noted at sending time, so a
        // request whose answer gets lost still counts.
        paths << test::pathOf(request);
        return network.send(std::move(request));
    }
    // Matches the whole path without its query, so a longer path below /api/spaces does not add to
    // that count.
    int sentTo(const QString &path) const { return int(paths.count(path)); }
};

// One run of the client: everything above the stores, which outlive it.
struct ClientRun {
    // Members are destroyed in reverse order: the controller, API, client and groups go before the
    // session, clock and transport they were given. Moving one of those pointers above what it
    // refers to would leave it dangling during teardown.
    CountingTransport transport;
    ManualClock clock;
    GroupRequestContext groupContext;
    AuthErrorHandler authErrors;
    NullAnalyticsSink analytics;
    AuthHttpSession session;
    std::unique_ptr<AccountGroupContext> groups;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<AuthApi> api;
    std::unique_ptr<AuthController> controller;

    ClientRun(SessionStore &store, QString origin) {
        // Construction follows the dependencies: the groups take the session, the client takes the
        // groups, the API takes the client, and the controller takes the API and the store. Each
        // lambda holds its own copy of origin, so it does not depend on the constructor's
        // parameter.
        groups = std::make_unique<AccountGroupContext>(groupContext, [origin] { return origin; }, session);
        http = createAppHttpClient({.transport = &transport,
                                    .session = &session,
                                    .groups = groups.get(),
                                    .authErrorHandler = &authErrors,
                                    .analytics = &analytics,
                                    .clock = &clock,
                                    .apiBaseUrl = [origin] { return origin; },
                                    .baseQuery = [] { return QueryParams(); }});
        api = createAuthApi(*http);
        controller = std::make_unique<AuthController>(*api, store);
        // The client was given the session before a controller existed, and the controller needs
        // the API built on that client. Attaching last closes this circle, so no request belongs
        // before it.
        session.attach(*controller);
        // Nothing waits for the sign-out started here. The lambda holds this, so the object has to
        // stay where it was built.
        authErrors.onUnauthorized = [this] { [[maybe_unused]] auto signedOut = controller->signOut(); };
    }
};

// The server and the stores belong to the fixture, so several ClientRun objects can follow one
// another over the same data; that is how a restart is played.
class SessionIntegrationTest : public ::testing::Test {
protected:
    // Tokens last 60 seconds, so the tests' jump of 61'000 ms passes the end by one second.
    test::DevServerFixture server{{.tokenTtl = u"60s"_s}};
    // Declared above the stores, so the directory is removed only after they have been destroyed.
    QTemporaryDir dataDir;
    QString origin;
    std::unique_ptr<SqliteKeyValueStore> storage;
    std::unique_ptr<FileSecretStore> secrets;
    std::unique_ptr<SessionStore> store;

    void SetUp() override {
        // A fatal failure in SetUp also skips the test body, which would otherwise use stores that
        // were never created.
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        ASSERT_TRUE(dataDir.isValid());
        // This one string is both the API base of a run and the origin the session store works
        // with, so it has to stay the same across a restart.
        origin = server.origin().toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
        storage = std::make_unique<SqliteKeyValueStore>(dataDir.path());
        secrets = std::make_unique<FileSecretStore>(dataDir.path());
        store = createSessionStore(*storage, *secrets, [this] { return origin; });
    }

    // The code has to be requested before it is verified, and each await finishes one step before
    // the next begins. The fixture's fixed code spares the test from reading a mail.
    AuthSession signInByEmail(ClientRun &run, const QString &email) {
        await(run.controller->sendEmailOtp({email}));
        return await(run.controller->verifyEmailOtp({email, test::DevServerFixture::kFixedOtp}));
    }
};

TEST_F(SessionIntegrationTest, SignInSurvivesARestartAndAnExpiredTokenRefreshesOnce) {
    AuthSession signedIn;
    {
        // The inner scope ends the first client and its in-memory session; only the fixture's
        // stores carry over.
        ClientRun first(*store, origin);
        signedIn = signInByEmail(first, u"ava@example.test"_s);
        EXPECT_FALSE(signedIn.userNo.isEmpty());
        EXPECT_TRUE(signedIn.refreshToken);
    }

    ClientRun second(*store, origin);
    // The second controller starts with no session of its own, so the matching user and access
    // token must come from the stores.
    const std::optional<AuthSession> restored = await(second.controller->bootstrap());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->userNo, signedIn.userNo);
    EXPECT_EQ(restored->accessToken, signedIn.accessToken);

    // The access token runs out on the service; the next call refreshes once
    // and is replayed.
    ASSERT_EQ(server.dev("POST", u"/__dev/clock/advance"_s, QJsonObject{{u"ms"_s, 61'000}}).httpStatus, 200);
    const std::optional<AuthSession> withSpaces = await(second.controller->refreshSpaces());
    ASSERT_TRUE(withSpaces);
    EXPECT_EQ(second.transport.sentTo(u"/api/auth/refresh-access-token"_s), 1);
    // Two calls for one refreshSpaces(): the one made with the expired token and its replay after
    // the refresh.
    EXPECT_EQ(second.transport.sentTo(u"/api/spaces"_s), 2);
    EXPECT_NE(withSpaces->accessToken, signedIn.accessToken);
    EXPECT_EQ(withSpaces->userNo, signedIn.userNo);
    // The refreshed session must be stored as well as returned, or the next restart would bring
    // back the expired token.
    EXPECT_EQ(await(store->load()), withSpaces);
}

// The service rotated the tokens but its answer never arrived: the client
// sends the refresh once, and whatever comes of it (the network stack's own
// resend or a later refresh with the same token) the user stays signed in.
TEST_F(SessionIntegrationTest, ALostRefreshAnswerLeavesTheUserSignedIn) {
    ClientRun run(*store, origin);
    const AuthSession signedIn = signInByEmail(run, u"lost@example.test"_s);
    ASSERT_TRUE(server.advanceClock(61'000));
    // The fault applies once, so a second refresh with the same token gets a real answer.
    ASSERT_TRUE(server.addFault({{u"pathPrefix"_s, u"/api/auth/refresh-access-token"_s},
                                 {u"dropAfterCommit"_s, true},
                                 {u"times"_s, 1}}));
    EXPECT_TRUE(await(run.controller->refreshSession()));
    // Counts what the client handed to its transport; a resend inside QtNetwork happens below that
    // and does not show here.
    EXPECT_EQ(run.transport.sentTo(u"/api/auth/refresh-access-token"_s), 1);

    const std::optional<AuthSession> later = await(run.controller->refreshSpaces());
    ASSERT_TRUE(later);
    EXPECT_EQ(later->userNo, signedIn.userNo);
    EXPECT_TRUE(run.controller->getSession());
    // Compared with the session in memory rather than with signedIn, whose tokens may have been
    // replaced since.
    EXPECT_EQ(await(store->load()), run.controller->getSession());
}

TEST_F(SessionIntegrationTest, SignOutRemovesTheStoredSessionAndRevokesTheRefreshToken) {
    ClientRun run(*store, origin);
    // Kept because the sign-out empties the controller, while the check below still needs the
    // refresh token.
    const AuthSession session = signInByEmail(run, u"ben@example.test"_s);
    await(run.controller->signOut());
    EXPECT_EQ(run.controller->getSession(), std::nullopt);
    EXPECT_EQ(await(store->load()), std::nullopt);

    // The logout request is not awaited by the sign-out; the service gets it soon.
    const QJsonObject body{{u"refreshToken"_s, *session.refreshToken}};
    // Each round posts the old refresh token straight to the service, past the client, until it is
    // refused with 400.
    EXPECT_TRUE(test::waitUntil([&] {
        return server.request("POST", u"/api/auth/refresh-access-token"_s, body).code() == 400;
    }, 5000));
    ClientRun restarted(*store, origin);
    EXPECT_EQ(await(restarted.controller->bootstrap()), std::nullopt);
}

TEST_F(SessionIntegrationTest, WrongCodeFailsWithTheServiceMessageAndSetsNoSession) {
    ClientRun run(*store, origin);
    // Asking for a code first makes the failure below about the wrong code, not about a missing
    // request.
    await(run.controller->sendEmailOtp({u"cy@example.test"_s}));
    try {
        // The code typed here must differ from kFixedOtp, or the sign-in would succeed.
        await(run.controller->verifyEmailOtp({u"cy@example.test"_s, u"123456"_s}));
        ADD_FAILURE() << "a wrong code signed in";
    } catch (const ApiResponseError &error) {
        EXPECT_FALSE(error.message().isEmpty());
    }
    EXPECT_EQ(run.controller->getSession(), std::nullopt);
    EXPECT_EQ(await(store->load()), std::nullopt);
}

} // namespace
} // namespace plix
