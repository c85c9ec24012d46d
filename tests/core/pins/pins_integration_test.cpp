// Two clients of one account against a private local service: real HTTP and
// realtime lines, each client with its own store, cache and connection.
#include <gtest/gtest.h>

#ifdef PLIX_HAVE_DEVSERVER_FIXTURE

#include "core/http/app_http_client.h"
#include "core/http/fake_session.h"
#include "core/http/qt_network_transport.h"
#include "core/pins/island_pins_api.h"
#include "core/pins/pinned_islands_store.h"
#include "core/pins/pinned_islands_sync.h"
#include "core/realtime/app_realtime_client.h"
#include "core/realtime/qt_realtime_socket.h"
#include "core/realtime/realtime_manager.h"
#include "core/realtime/realtime_session.h"
#include "core/storage/memory_key_value_store.h"
#include "core/time/manual_clock.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QJsonArray>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Holds one token for the client's whole life and does not renew it, so the realtime line signs in
// with the same access token as the HTTP session.
class FixedTokens final : public RealtimeTokenSource {
public:
    explicit FixedTokens(QString token) : token_(std::move(token)) {}
    QString accessToken() const override { return token_; }

private:
    QString token_;
};

// Everything one running client holds for the pins.
struct Client {
    // Builds the client from the bottom up: HTTP client, pins API, store, realtime manager, then
    // the sync that ties the last two together. Several lambdas capture this and read origin or
    // session when called, so a Client has to stay at one address, which is why the fixture keeps
    // each behind a unique_ptr.
    Client(test::DevServerFixture &server, const test::SignedInUser &user, ManualClock &clock)
        : origin(server.origin().toString(QUrl::RemovePath | QUrl::StripTrailingSlash)), tokens(user.accessToken) {
        session.token = user.accessToken;
        session.user = user.userNo;
        http = createAppHttpClient({.transport = &transport,
                                    .session = &session,
                                    .groups = &groups,
                                    .authErrorHandler = &authErrors,
                                    .analytics = &analytics,
                                    .clock = &clock,
                                    .apiBaseUrl = [this] { return origin; }});
        api = createIslandPinsApi(*http);
        store = std::make_unique<PinnedIslandsStore>(*api, storage, [this] { return PinsContext{origin, session.user}; });
        RealtimeManagerDeps deps;
        deps.clock = &clock;
        deps.tokens = &tokens;
        // The manager calls this when it wants a connection. The socket address is read from the
        // server once, here, and copied into the lambda, while the clock is held by reference and
        // must outlive the client.
        deps.createClient = [this, &clock, url = server.wsUrl()](RealtimeClientCallbacks callbacks) {
            AppRealtimeEnvironment environment;
            environment.clock = &clock;
            environment.tokens = &tokens;
            environment.wsUrl = [url] { return url; };
            // A closing socket may linger past the test: its timer runs on
            // the process-wide clock.
            environment.socketFactory = qtRealtimeSocketFactory(SystemClock::instance());
            return createAppRealtimeClient(environment, std::move(callbacks));
        };
        realtime = std::make_unique<RealtimeManager>(std::move(deps));
        // Only the realtime manager is supplied as a trigger; the second one is null. A pin made
        // elsewhere therefore has to reach this store by way of the realtime line.
        sync = std::make_unique<PinnedIslandsSync>(*store, PinnedIslandsTriggers{realtime.get(), nullptr});
        screen = sync->attach();
    }
    // Takes things down in the reverse of their creation: the subscription came from sync, and
    // sync points at the store and the realtime manager. Events still queued are then drained
    // while the store, storage and transport exist, as those members are destroyed only after this
    // body.
    ~Client() {
        screen.unsubscribe();
        sync.reset();
        realtime.reset();
        test::drainEvents();
    }

    bool pinned(const QString &conversationId) const { return store->isPinned(conversationId); }
    // No refresh or change running.
    bool settled() const { return !store->state().syncing && !store->state().busy; }

    // Member order matters from here on. Later members keep pointers or references to earlier ones
    // (http to transport and session, store to api and storage), and C++ destroys members in
    // reverse order.
    QString origin;
    QtNetworkTransport transport;
    test::FakeSession session;
    GroupRequestContext groupContext;
    AccountGroupContext groups{groupContext, [this] { return origin; }, session};
    AuthErrorHandler authErrors;
    NullAnalyticsSink analytics;
    FixedTokens tokens;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<IslandPinsApi> api;
    MemoryKeyValueStore storage;
    std::unique_ptr<PinnedIslandsStore> store;
    std::unique_ptr<RealtimeManager> realtime;
    std::unique_ptr<PinnedIslandsSync> sync;
    Subscription screen;
};

class PinsIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << qPrintable(server.lastError());
        const test::SignedInUser laptop = server.signIn(u"ava@plix.test"_s);
        ASSERT_TRUE(server.advanceClock(61'000)); // one code per address a minute
        const test::SignedInUser desktop = server.signIn(u"ava@plix.test"_s);
        ASSERT_FALSE(laptop.userNo.isEmpty());
        ASSERT_FALSE(desktop.userNo.isEmpty());
        // Collects the group conversation ids from the seeded spaces, which serve as pin targets.
        // The tests use groups[0] and groups[1], hence the minimum of two below.
        for (const QJsonValue &card : server.get(u"/api/spaces"_s, laptop.accessToken).data().toArray())
            groups << card[u"group"_s][u"conversationId"_s].toString();
        ASSERT_GE(groups.size(), 2);
        first = std::make_unique<Client>(server, laptop, clock);
        second = std::make_unique<Client>(server, desktop, clock);
        // Both clients must be on the line before a test starts; an event sent while the second
        // was still connecting would say nothing about live delivery.
        for (Client *client : {first.get(), second.get()}) {
            client->realtime->connect();
            ASSERT_TRUE(test::await(client->store->refresh()));
            // Ready starts a resync that refreshes the pins again; a change
            // made during it would wait for it instead of going out at once.
            ASSERT_TRUE(test::waitUntil([client] {
                return client->realtime->getStatus() == RealtimeStatus::Ready && client->settled();
            }));
        }
    }
    // Drops the clients while the server and the clock are still alive. This also runs after a
    // failed SetUp, when the pointers may be null, and reset() accepts that.
    void TearDown() override {
        first.reset();
        second.reset();
    }

    test::DevServerFixture server{test::DevServerOptions{.seedDemo = true}};
    ManualClock clock;
    QStringList groups;
    std::unique_ptr<Client> first;
    std::unique_ptr<Client> second;
};

TEST_F(PinsIntegrationTest, PinMadeOnOneClientAppearsOnTheOtherThroughTheRealtimeEvent) {
    test::await(first->store->setPin(groups[0], true));
    EXPECT_TRUE(first->pinned(groups[0]));
    EXPECT_EQ(first->store->state().revision, 1);
    // Waits for settled() as well as the pin, because the second client is about to make a change
    // of its own, and that change would be queued behind a running refresh.
    ASSERT_TRUE(test::waitUntil([&] { return second->pinned(groups[0]) && second->settled(); }, 5'000));
    EXPECT_EQ(second->store->state().revision, 1);

    // And back, while the first client still holds revision 1.
    test::await(second->store->setPin(groups[0], false));
    // The revision counts accepted changes: the pin made it 1 and this unpin makes it 2. The first
    // client has to accept 2 over the 1 it got from its own change.
    ASSERT_TRUE(test::waitUntil([&] { return !first->pinned(groups[0]); }, 5'000));
    EXPECT_EQ(first->store->state().revision, 2);
    EXPECT_EQ(first->store->state().error, PinsError::None);
}

TEST_F(PinsIntegrationTest, PinMadeWhileTheServiceIsDownIsAppliedWhenItComesBack) {
    // The fault covers the pins path by prefix, so the change below gets a 503 while requests to
    // other paths are not matched by it.
    ASSERT_TRUE(server.addFault({{u"pathPrefix"_s, u"/api/me/island-pins"_s}, {u"httpStatus"_s, 503},
                                 {u"code"_s, 503}, {u"message"_s, u"Down for maintenance"_s}}));
    test::await(first->store->setPin(groups[1], true));
    EXPECT_TRUE(first->pinned(groups[1])); // shown at once
    // A 503 does not tell whether the change was applied. The store keeps showing the pin but
    // marks it uncertain, rather than rolling it back.
    EXPECT_TRUE(first->store->state().uncertain);
    EXPECT_EQ(first->store->state().error, PinsError::Unconfirmed);
    EXPECT_FALSE(second->pinned(groups[1]));

    // The service comes back; the realtime line reconnects and resyncs.
    ASSERT_TRUE(server.clearFaults());
    // Both clients are signed in as the same user, so closing that user's sockets cuts two lines,
    // one per client.
    ASSERT_EQ(server.closeSockets(first->session.user), 2);
    // The loss must be noticed before the clock moves. A reconnection timer set after the advance
    // would never fire, since the manual clock does not run by itself.
    ASSERT_TRUE(test::waitUntil([&] { return first->realtime->getStatus() != RealtimeStatus::Ready; }));
    clock.advance(1'000); // the first reconnection step
    // No second setPin is made here: clearing the uncertainty is left to the resync after
    // reconnection. Revision 1 then shows that the pin was counted once.
    ASSERT_TRUE(test::waitUntil([&] { return !first->store->state().uncertain; }, 5'000));
    EXPECT_EQ(first->store->state().error, PinsError::None);
    EXPECT_EQ(first->store->state().revision, 1);
    // Asks the service directly, past both stores, to prove the pin was saved there and is not
    // just a local display.
    const auto pins = server.get(u"/api/me/island-pins"_s, first->session.token).data().toObject();
    EXPECT_TRUE(pins[u"pinned"_s].toObject().contains(groups[1]));
    ASSERT_TRUE(test::waitUntil([&] { return second->pinned(groups[1]); }, 5'000));
}

} // namespace
} // namespace plix

#endif
