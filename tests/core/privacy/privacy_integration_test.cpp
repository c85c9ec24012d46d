// Private mode against a private local service: a version conflict answered
// by reading again, and a change made elsewhere reaching the controller
// through the realtime line.
#include "core/env/api_response.h"
#include "core/http/http_client.h"
#include "core/http/qt_network_transport.h"
#include "core/privacy/private_mode_api.h"
#include "core/privacy/private_mode_controller.h"
#include "core/privacy/private_mode_sync.h"
#include "core/realtime/app_realtime_client.h"
#include "core/realtime/qt_realtime_socket.h"
#include "core/realtime/realtime_manager.h"
#include "core/realtime/realtime_session.h"
#include "core/time/clock.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::await;
using test::waitUntil;

class FixedToken final : public RealtimeTokenSource {
public:
    explicit FixedToken(QString token) : token_(std::move(token)) {}
    QString accessToken() const override { return token_; }

private:
    QString token_;
};

// Runs on the system clock, so waits take real time and are given up to ten seconds.
class PrivacyIntegrationTest : public ::testing::Test {
protected:
    test::DevServerFixture server;
    test::SignedInUser user;
    QString origin;
    QtNetworkTransport transport;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<PrivateModeApi> api;
    std::unique_ptr<PrivateModeController> controller;

    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        user = server.signIn(u"privacy@example.test"_s);
        ASSERT_FALSE(user.userNo.isEmpty());
        origin = server.origin().toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
        // The origin and token are read through this on each call of the lambdas, so they follow
        // the fixture's members.
        http = createHttpClient({.baseUrl = [this] { return origin; },
                                 .transport = &transport,
                                 .getContext = [this] { return RequestContext{user.accessToken, std::nullopt}; },
                                 .clock = &SystemClock::instance()});
        api = createPrivateModeApi(*http, SystemClock::instance());
        controller = std::make_unique<PrivateModeController>(PrivateModeControllerDeps{
            .api = api.get(), .account = [this] { return std::optional(PrivacyAccount{origin, user.userNo}); }});
    }

    // A change made by another device of the same account.
    test::DevResponse changeElsewhere(qint64 expectedVersion, const QString &field, bool value) {
        return server.request("PUT", u"/api/me/private-mode"_s,
                              QJsonObject{{u"expectedVersion"_s, expectedVersion}, {field, value}}, user.accessToken);
    }
};

// The controller reads version 0, the change elsewhere makes it 1, and the update still sent
// against 0 is refused with 409. The controller then reads version 1 by itself, and a second
// update on top of it gives version 2.
TEST_F(PrivacyIntegrationTest, AVersionConflictIsAnsweredAndReadAgain) {
    ASSERT_TRUE(await(controller->refresh(), 10'000));
    EXPECT_EQ(controller->snapshot().settings->version, 0);
    EXPECT_FALSE(controller->messageDetailsHiddenNow());
    ASSERT_EQ(changeElsewhere(0, u"hideMessageDetails"_s, true).code(), 0);

    PrivateModePatch patch;
    patch.oysterDisabled = true;
    try {
        await(controller->update(patch), 10'000);
        // Reached only if the update did not throw, which would mean the conflict went unnoticed.
        ADD_FAILURE() << "a stale version was accepted";
    } catch (const ApiResponseError &error) {
        EXPECT_EQ(error.httpStatus(), 409);
    }
    // No wait is needed here: the settings have already been read again by the time update()
    // throws.
    const auto &snapshot = controller->snapshot();
    ASSERT_TRUE(snapshot.settings);
    EXPECT_EQ(snapshot.settings->version, 1);
    EXPECT_TRUE(snapshot.settings->hideMessageDetails);
    // The refused patch is not sent again by the controller; the caller has to repeat it, as
    // happens below.
    EXPECT_FALSE(snapshot.settings->oysterDisabled);
    EXPECT_TRUE(snapshot.ready);
    EXPECT_TRUE(controller->messageDetailsHiddenNow());

    // On top of the version read again, the change goes through.
    EXPECT_EQ(await(controller->update(patch), 10'000).version, 2);
    EXPECT_FALSE(controller->oysterAllowedNow());
    // Mine, because the block comes from this user's own setting and not from a conversation
    // partner's.
    EXPECT_EQ(controller->oysterPrivacyBlockReason(), OysterBlockReason::Mine);
}

TEST_F(PrivacyIntegrationTest, AChangeElsewhereReachesTheControllerThroughTheRealtimeLine) {
    // The manager and each client keep a pointer to this object, so it is declared before them and
    // destroyed after them.
    FixedToken tokens(user.accessToken);
    RealtimeManagerDeps deps;
    deps.clock = &SystemClock::instance();
    deps.tokens = &tokens;
    deps.createClient = [&](RealtimeClientCallbacks callbacks) {
        AppRealtimeEnvironment environment;
        environment.clock = &SystemClock::instance();
        environment.tokens = &tokens;
        environment.wsUrl = [this] { return server.wsUrl(); };
        environment.socketFactory = qtRealtimeSocketFactory(SystemClock::instance());
        return createAppRealtimeClient(environment, std::move(callbacks));
    };
    RealtimeManager realtime(std::move(deps));
    PrivateModeSync sync(*controller, realtime, nullptr);
    // Started before the line connects, so the sync is already in place when the line becomes
    // Ready.
    sync.restart();
    realtime.connect();
    ASSERT_TRUE(waitUntil([&] { return realtime.getStatus() == RealtimeStatus::Ready; }, 10'000));
    // The test never calls refresh(); the first settings reach the controller through the sync.
    ASSERT_TRUE(waitUntil([&] { return controller->readyNow(); }, 10'000));
    ASSERT_EQ(controller->snapshot().settings->version, 0);

    ASSERT_EQ(changeElsewhere(0, u"numberSearchDisabled"_s, true).code(), 0);
    // Checks both conditions together, so that the new version counts only once the controller
    // also regards its settings as current.
    EXPECT_TRUE(waitUntil(
        [&] { return controller->readyNow() && controller->snapshot().settings->version == 1; }, 10'000));
    EXPECT_TRUE(controller->snapshot().settings->numberSearchDisabled);
    // Stops the listener before closing the line it listens to.
    sync.stop();
    realtime.close();
}

} // namespace
} // namespace plix
