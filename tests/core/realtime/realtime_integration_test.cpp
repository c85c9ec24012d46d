// The realtime line against a private local service: real sockets, with the
// client's timing rules on a manual clock so that no test sleeps through a
// back-off or a liveness threshold.

#include <gtest/gtest.h>

#ifdef PLIX_HAVE_DEVSERVER_FIXTURE

#include "support/await.h"
#include "support/devserver_fixture.h"
#include "tcp_relay.h"

#include "core/realtime/app_realtime_client.h"
#include "core/realtime/qt_realtime_socket.h"
#include "core/realtime/realtime_errors.h"
#include "core/realtime/realtime_manager.h"
#include "core/realtime/realtime_session.h"
#include "core/time/manual_clock.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUrlQuery>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the signed-in session: the token is a plain string, and a request for a fresh one
// is counted and passed to a hook. With no hook set, no new token follows, so a test has to supply
// the refresh itself.
class SessionTokens final : public RealtimeTokenSource {
public:
    QString accessToken() const override { return token; }
    // The count goes up before the hook runs. A hook may call set() directly, in which case
    // accessTokenChanged is emitted while the caller is still inside this method.
    void requestFreshToken() override {
        ++freshRequests;
        if (onFreshRequested)
            onFreshRequested();
    }
    int freshRequests = 0;
    std::function<void()> onFreshRequested;
    // The value is stored before the signal goes out, so a slot that reads accessToken() gets the
    // new one. Assigning token directly, as SetUp does, changes it without telling anyone.
    void set(const QString &value) {
        token = value;
        emit accessTokenChanged();
    }
    QString token;
};

class RealtimeIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The liveness figures in the silent-service test follow from this one-second heartbeat; a
        // change here shifts them.
        server = std::make_unique<DevServerFixture>(DevServerOptions{.heartbeatMs = 1'000});
        ASSERT_TRUE(server->start()) << qPrintable(server->lastError());
        user = server->signIn(u"realtime@example.test"_s);
        ASSERT_FALSE(user.userNo.isEmpty());
        tokens.token = user.accessToken;
        // The client dials the relay and not the service, which lets a test count connections and
        // cut the traffic without touching either end.
        relay = std::make_unique<TcpRelay>(server->port());
        ASSERT_TRUE(relay->listen());

        RealtimeManagerDeps deps;
        deps.clock = &clock;
        deps.tokens = &tokens;
        deps.createClient = [this](RealtimeClientCallbacks callbacks) {
            AppRealtimeEnvironment environment;
            environment.clock = &clock;
            environment.tokens = &tokens;
            environment.wsUrl = [this] {
                return QUrl(u"ws://127.0.0.1:"_s + QString::number(relay->port()) + u"/ws?version=1.11.1"_s);
            };
            // A closing socket may linger past the test: its own timer runs on
            // the process-wide clock, not on this test's.
            environment.socketFactory = qtRealtimeSocketFactory(SystemClock::instance());
            return createAppRealtimeClient(environment, std::move(callbacks));
        };
        manager = std::make_unique<RealtimeManager>(std::move(deps));
        statusSubscription = manager->subscribeStatus([this](RealtimeStatus s) { statuses << s; });
    }
    // The manager goes first, while the clock, tokens and relay it was given by pointer or
    // reference still exist; the drain then lets work it left queued finish.
    void TearDown() override {
        manager.reset();
        drainEvents();
    }

    // The five seconds are a limit on the wait, not on the test's clock. Nothing here moves the
    // manual clock, so a status that depends on a back-off needs clock.advance() first.
    bool waitForStatus(RealtimeStatus status) {
        return waitUntil([&] { return manager->getStatus() == status; }, 5'000);
    }
    // The service's view of this user's sockets.
    QJsonArray sockets() {
        QJsonArray mine;
        // Filtered by user, so the sizes and at(0) used in the tests speak of this test's account
        // alone.
        for (const QJsonValue &item : server->dev("GET", u"/__dev/sockets"_s).data()[u"items"_s].toArray()) {
            if (item[u"userNo"_s].toString() == user.userNo)
                mine.append(item);
        }
        return mine;
    }

    // Declared ahead of the manager, which keeps a raw pointer to it, and therefore destroyed
    // after it.
    ManualClock clock;
    std::unique_ptr<DevServerFixture> server;
    SignedInUser user;
    SessionTokens tokens;
    std::unique_ptr<TcpRelay> relay;
    std::unique_ptr<RealtimeManager> manager;
    Subscription statusSubscription;
    QList<RealtimeStatus> statuses;
};

} // namespace

TEST_F(RealtimeIntegrationTest, PushedOutboxEventReachesTheSubscriberAndIsAcked) {
    QList<QJsonObject> received;
    // Registered before connecting, so the handler is in place by the time the line is Ready.
    Subscription onOutbox = manager->onEvent(
        u"im.outbox"_s, [&](const QJsonValue &data, const WsEnvelope &) { received << data.toObject(); });
    manager->connect();
    ASSERT_TRUE(waitForStatus(RealtimeStatus::Ready));

    const DevResponse pushed = server->dev(
        "POST", u"/__dev/push"_s,
        QJsonObject{{u"userNo"_s, user.userNo},
                    {u"event"_s, u"im.outbox"_s},
                    {u"data"_s, QJsonObject{{u"eventType"_s, u"MESSAGE_ACCEPTED"_s}, {u"conversationId"_s, u"c1"_s}}}});
    ASSERT_EQ(pushed.code(), 0) << qPrintable(pushed.message());
    EXPECT_EQ(pushed.data()[u"delivered"_s].toInt(), 1);
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }, 5'000));
    EXPECT_EQ(received[0][u"eventType"_s], u"MESSAGE_ACCEPTED"_s);
    EXPECT_EQ(received[0][u"conversationId"_s], u"c1"_s);
    // The ack travels back over the socket after the push was answered, so the service's count is
    // polled instead of read once.
    EXPECT_TRUE(waitUntil([&] { return sockets().at(0)[u"acked"_s].toInt() == 1; }, 5'000));
    EXPECT_EQ(sockets().at(0)[u"clientType"_s].toString(), u"desktop");

    // Published events are settled by the service's answer.
    auto published = manager->sendEvent(u"game.channel.append"_s, QJsonObject{});
    // The service turns this event down, and the refusal surfaces as an exception from the awaited
    // task.
    EXPECT_THROW(await(std::move(published), 5'000), RealtimeNackError);
}

TEST_F(RealtimeIntegrationTest, ClosedByTheServiceTheClientIsBackWithinTheBackOff) {
    manager->connect();
    ASSERT_TRUE(waitForStatus(RealtimeStatus::Ready));
    const int before = relay->connectionsAccepted();
    server->dev("POST", u"/__dev/sockets/close"_s, QJsonObject{{u"userNo"_s, user.userNo}});
    ASSERT_TRUE(waitForStatus(RealtimeStatus::Connecting));
    // Gives an early reconnect the chance to show itself; the manual clock has not moved, so none
    // is due.
    drainEvents();
    EXPECT_EQ(relay->connectionsAccepted(), before); // nothing before the first back-off step
    clock.advance(1'000);
    ASSERT_TRUE(waitForStatus(RealtimeStatus::Ready));
    EXPECT_EQ(relay->connectionsAccepted(), before + 1);
    EXPECT_EQ(sockets().size(), 1);
}

TEST_F(RealtimeIntegrationTest, ASilentServiceMakesTheLineStaleThenReconnects) {
    manager->connect();
    ASSERT_TRUE(waitForStatus(RealtimeStatus::Ready));
    relay->blackhole = true;
    // Heartbeat 1 s: stale after 6 s of silence, dead after 55 s; checks every 10 s.
    clock.advance(10'000);
    // The check at 10 s finds more than 6 s of silence but less than 55 s: stale, with the socket
    // still kept.
    EXPECT_EQ(manager->getStatus(), RealtimeStatus::Stale);
    // This brings the silence to 60 s. The checks at 20 to 50 s are still under the 55 s limit;
    // the one at 60 s is over it and drops the line.
    clock.advance(50'000);
    EXPECT_EQ(manager->getStatus(), RealtimeStatus::Connecting);
    relay->blackhole = false;
    // The relay passes traffic again before the back-off runs out, so the first new connection can
    // succeed.
    clock.advance(1'000);
    ASSERT_TRUE(waitForStatus(RealtimeStatus::Ready));
    using S = RealtimeStatus;
    EXPECT_EQ(statuses, (QList{S::Connecting, S::Ready, S::Stale, S::Connecting, S::Ready}));
}

TEST_F(RealtimeIntegrationTest, ATokenRefreshWhileConnectedKeepsTheLine) {
    manager->connect();
    ASSERT_TRUE(waitForStatus(RealtimeStatus::Ready));
    // The service's own id for the socket: an equal id at the end proves the line was kept, which
    // a Ready status alone would not.
    const QString firstConnection = sockets().at(0)[u"connectionId"_s].toString();
    const DevResponse refreshed = server->request("POST", u"/api/auth/refresh-access-token"_s,
                                                  QJsonObject{{u"refreshToken"_s, user.refreshToken}});
    ASSERT_EQ(refreshed.code(), 0) << qPrintable(refreshed.message());
    const QString newToken = refreshed.data()[u"accessToken"_s].toString();
    ASSERT_NE(newToken, user.accessToken);
    // Cleared so that the list holds only what the new token causes, which should be nothing.
    statuses.clear();
    tokens.set(newToken);
    drainEvents();
    EXPECT_TRUE(statuses.isEmpty());
    const QJsonArray live = sockets();
    ASSERT_EQ(live.size(), 1);
    EXPECT_EQ(live.at(0)[u"connectionId"_s].toString(), firstConnection);
}

// The line dropped and its token expired meanwhile: the refused upgrade
// gets a fresh token at once and the line comes back with it.
TEST_F(RealtimeIntegrationTest, AnUpgradeRefusedForAnExpiredTokenRefreshesAtOnce) {
    manager->connect();
    ASSERT_TRUE(waitForStatus(RealtimeStatus::Ready));
    // The refresh runs to its end inside requestFreshToken(), so the new token is announced before
    // that call returns.
    tokens.onFreshRequested = [this] {
        const DevResponse refreshed = server->request("POST", u"/api/auth/refresh-access-token"_s,
                                                      QJsonObject{{u"refreshToken"_s, user.refreshToken}});
        tokens.set(refreshed.data()[u"accessToken"_s].toString());
    };
    // Only the service's clock jumps, by 960,000 ms; the client's stays put, so no liveness check
    // or back-off fires on its side.
    ASSERT_TRUE(server->advanceClock(16 * 60'000)); // past the access token's lifetime
    statuses.clear();
    ASSERT_EQ(server->closeSockets(user.userNo), 1);
    ASSERT_TRUE(waitUntil([&] { return manager->getStatus() == RealtimeStatus::Connecting; }, 5'000));
    clock.advance(1'000); // the first reconnect, refused
    ASSERT_TRUE(waitUntil([&] { return tokens.freshRequests == 1; }, 5'000));
    // No further back-off: the fresh token reconnects at once.
    EXPECT_TRUE(waitForStatus(RealtimeStatus::Ready));
    // Still one: the second upgrade was accepted and did not ask again.
    EXPECT_EQ(tokens.freshRequests, 1);
}

#else

// Keeps a visible, skipped entry in builds without the fixture, where the tests above are not
// compiled.
TEST(RealtimeIntegration, NeedsTheLocalServiceFixture) {
    GTEST_SKIP() << "the local service's test fixture is not part of this build";
}

#endif
