/*
 * Drives the realtime manager through its whole life without a network or real time: fake sockets
 * receive frames the test writes, and a manual clock moves only when told. The manager gets the
 * real client from createAppRealtimeClient, so a pushed frame passes through the client to the
 * manager's subscribers, and what the client sends back is read from the fake socket. Tokens, app
 * activity and the network state are fakes that a test changes in mid-run. A typical test
 * registers handlers, calls connectReady(), then alternates pushes or closes with clock advances
 * and checks counts after each step. Reconnecting makes a new fake socket, so sockets.last() has
 * to be read again after it.
 */
#include "core/realtime/realtime_manager.h"

#include "fake_realtime_socket.h"
#include "realtime_test_support.h"

#include "core/async/deferred.h"
#include "core/env/environment_table.h"
#include "core/env/market_setup.h"
#include "core/realtime/app_realtime_client.h"
#include "core/realtime/realtime_session.h"
#include "core/time/manual_clock.h"
#include "support/await.h"

#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Only counts requests for a fresh token and never answers one, so the test chooses the moment a
// new token arrives, through set(). It starts with a usable token, which lets connect() open a
// socket right away.
class FakeTokens final : public RealtimeTokenSource {
public:
    QString accessToken() const override { return token; }
    void requestFreshToken() override { ++freshRequests; }
    void set(const QString &value) {
        token = value;
        emit accessTokenChanged();
    }
    QString token = goodToken();
    int freshRequests = 0;
};

class FakeActivity final : public AppActivitySource {
public:
    AppState appState() const override { return state; }
    // The state is stored before the signal, so a listener that asks appState() in its slot agrees
    // with the value it was handed.
    void set(AppState value) {
        state = value;
        emit appStateChanged(value);
    }
    AppState state = AppState::Foreground;
};

class RealtimeManagerTest : public ::testing::Test {
public:
    void SetUp() override {
        RealtimeManagerDeps deps;
        deps.clock = &clock;
        deps.tokens = &tokens;
        deps.activity = &activity;
        // Reads the flag at each call, so a test can flip networkDown after the manager is built.
        deps.isNetworkKnownDown = [this] { return networkDown; };
        deps.track = [this](const QString &event, const QVariantMap &properties) {
            tracked.push_back({event, properties});
        };
        deps.createClient = [this](RealtimeClientCallbacks callbacks) {
            // Counts connection objects, not sockets: a reconnect adds a socket and leaves this
            // number alone, while a connect() after close() raises it.
            ++clientsCreated;
            AppRealtimeEnvironment environment;
            environment.clock = &clock;
            environment.tokens = &tokens;
            // Never dialled, because the socket factory below hands out fakes.
            environment.wsUrl = [] { return QUrl(u"ws://127.0.0.1:1/ws?version=1.11.1"_s); };
            environment.socketFactory = sockets.factory();
            return createAppRealtimeClient(environment, std::move(callbacks));
        };
        manager = std::make_unique<RealtimeManager>(std::move(deps));
    }
    // Destroys the manager while the fakes it points to are alive, then runs what it left in the
    // event queue.
    void TearDown() override {
        manager.reset();
        drainEvents();
    }

    // Connects and plays the service's ready frame in one step. The returned pointer is this
    // connection's socket; after a reconnect it names the old one.
    FakeRealtimeSocket *connectReady(const QJsonObject &readyData = {}) {
        manager->connect();
        sockets.last()->push(readyFrame(readyData));
        return sockets.last();
    }

    // A route whose attempts the test settles; it counts full resyncs.
    struct Route {
        // One entry for each attempt the manager started, in order, with the outcome of the same
        // index pending beside it.
        std::vector<ResyncRequest> requests;
        std::vector<Deferred<bool>> outcomes;
        Subscription subscription;
        // Goes over the outcomes of earlier attempts too, so only the newest, still open one is
        // really decided by the call. The drain lets the waiting coroutines resume, so the manager
        // has seen the result on return.
        void settleAll(bool ok) {
            for (auto &outcome : outcomes)
                outcome.resolve(ok);
            drainEvents();
        }
    };
    // Takes the outcome by value so that the coroutine frame holds its own handle; a reference
    // into the vector would dangle once a later attempt makes it grow.
    static QCoro::Task<bool> wait(Deferred<bool> outcome) { co_return co_await outcome; }
    Subscription addRoute(Route &route, const QString &name) {
        // The callback refers to the Route itself, which must therefore outlive its registration.
        return manager->subscribeResync(
            [&route](ResyncRequest request) {
                route.requests.push_back(request);
                route.outcomes.emplace_back();
                return wait(route.outcomes.back());
            },
            name);
    }
    QStringList trackedNames() const {
        QStringList names;
        for (const auto &[name, properties] : tracked)
            names << name;
        return names;
    }

    // The fakes are declared ahead of the manager that points to them, so they are destroyed after
    // it.
    ManualClock clock;
    FakeRealtimeSocketFactory sockets;
    FakeTokens tokens;
    FakeActivity activity;
    bool networkDown = false;
    int clientsCreated = 0;
    std::vector<std::pair<QString, QVariantMap>> tracked;
    std::unique_ptr<RealtimeManager> manager;
};

} // namespace

TEST_F(RealtimeManagerTest, RegistrationsOutliveReconnectionsAndConnectionObjects) {
    QStringList cards;
    QStringList outbox;
    QList<RealtimeStatus> statuses;
    Subscription onCard = manager->onEvent(u"card.changed"_s, [&](const QJsonValue &data, const WsEnvelope &) {
        cards << data.toObject().value("id"_L1).toString();
    });
    Subscription onOutbox = manager->onEvent(u"im.outbox"_s, [&](const QJsonValue &data, const WsEnvelope &) {
        outbox << data.toObject().value("eventType"_L1).toString();
    });
    Subscription onStatus = manager->subscribeStatus([&](RealtimeStatus s) { statuses << s; });
    int friendSignals = 0;
    Subscription onFriend = manager->onEvent(u"friend.request.updated"_s,
                                             [&](const QJsonValue &, const WsEnvelope &) { ++friendSignals; });

    FakeRealtimeSocket *first = connectReady();
    first->push(eventFrame(u"card.changed"_s, QJsonObject{{"id"_L1, u"a"_s}}));
    first->serverClose();
    // One second is enough for the first back-off step, so sockets.last() below is the second
    // socket of the same client.
    clock.advance(1'000);
    sockets.last()->push(readyFrame());
    sockets.last()->push(eventFrame(u"card.changed"_s, QJsonObject{{"id"_L1, u"b"_s}}));

    // A name registered while connected is added to the current object at once.
    QStringList pins;
    Subscription onPins = manager->onEvent(u"island.pins.changed"_s,
                                           [&](const QJsonValue &, const WsEnvelope &) { pins << u"p"_s; });
    sockets.last()->push(eventFrame(u"island.pins.changed"_s, QJsonObject{}));

    // An account switch: a fresh connection object, the same registrations.
    manager->close(u"switch"_s);
    EXPECT_EQ(manager->getStatus(), RealtimeStatus::Closed);
    manager->connect();
    // The dropped line reused its client; only the close() followed by connect() asked for a
    // second one.
    EXPECT_EQ(clientsCreated, 2);
    sockets.last()->push(readyFrame());
    sockets.last()->push(eventFrame(u"card.changed"_s, QJsonObject{{"id"_L1, u"c"_s}}));
    sockets.last()->push(eventFrame(u"island.pins.changed"_s, QJsonObject{}));
    sockets.last()->push(eventFrame(u"im.outbox"_s, QJsonObject{{"eventType"_L1, u"MESSAGE_ACCEPTED"_s}}, u"m1"_s));
    sockets.last()->push(eventFrame(u"friend.request.updated"_s, QJsonObject{}));

    EXPECT_EQ(cards, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // One from before the switch and one after: the late registration was carried over to the new
    // object as well.
    EXPECT_EQ(pins.size(), 2);
    EXPECT_EQ(outbox, QStringList{u"MESSAGE_ACCEPTED"_s});
    // Four events went to this socket, and only the outbox one, pushed with the id m1, is answered
    // with an ack.
    EXPECT_EQ(sockets.last()->sentOfType(u"ack"_s).size(), 1);
    EXPECT_EQ(friendSignals, 1);
    using S = RealtimeStatus;
    // A drop goes straight from Ready to Connecting; Closed shows up only for the explicit
    // close().
    EXPECT_EQ(statuses, (QList{S::Connecting, S::Ready, S::Connecting, S::Ready, S::Closed, S::Connecting, S::Ready}));
    ASSERT_FALSE(tracked.empty());
    EXPECT_EQ(tracked[0].first, u"chat_ws_status_change");
    EXPECT_EQ(tracked[0].second.value(u"ws_status"_s), u"connecting"_s);
    EXPECT_EQ(tracked[0].second.value(u"prev_status"_s), u"idle"_s);
}

TEST_F(RealtimeManagerTest, HandlersAreIsolatedAndCompanionEventsPassOnlyInTheFormTheAppReads) {
    QStringList calls;
    Subscription throwing = manager->onEvent(u"card.changed"_s, [&](const QJsonValue &, const WsEnvelope &) {
        calls << u"throwing"_s;
        // The exception must not reach the socket's push or keep the next handler of the same
        // event from running.
        throw std::runtime_error("handler failure");
    });
    Subscription after = manager->onEvent(u"card.changed"_s,
                                          [&](const QJsonValue &, const WsEnvelope &) { calls << u"after"_s; });
    Subscription octopus = manager->onEvent(u"big_octopus.changed"_s,
                                            [&](const QJsonValue &, const WsEnvelope &) { calls << u"octopus"_s; });
    FakeRealtimeSocket *socket = connectReady();
    socket->push(eventFrame(u"card.changed"_s, QJsonObject{}));
    socket->push(eventFrame(u"big_octopus.changed"_s, QJsonObject{{"extra"_L1, 1}})); // must be empty
    socket->push(eventFrame(u"big_octopus.changed"_s, QJsonObject{}));
    // With both handlers gone, the card event pushed next must leave calls unchanged.
    throwing.unsubscribe();
    after.unsubscribe();
    socket->push(eventFrame(u"card.changed"_s, QJsonObject{}));
    // Unreadable outbox data is acknowledged all the same.
    socket->push(eventFrame(u"im.outbox"_s, u"?"_s, u"srv-1"_s));

    // One octopus entry for two pushes: the frame with the extra field was dropped before any
    // handler.
    EXPECT_EQ(calls, (QStringList{u"throwing"_s, u"after"_s, u"octopus"_s}));
    EXPECT_EQ(socket->sentOfType(u"ack"_s).size(), 1);
    EXPECT_EQ(manager->getStatus(), RealtimeStatus::Ready);
}

TEST_F(RealtimeManagerTest, ReadyRetriesAndResyncsButARecoveredSilenceOnlyRetries) {
    int retries = 0;
    int resyncPasses = 0;
    Subscription onRetry = manager->subscribeRetryNow([&] { ++retries; });
    Subscription onPass = manager->subscribeResyncPass([&] { ++resyncPasses; });
    Route list;
    list.subscription = addRoute(list, u"list"_s);

    // The heartbeat comes from the ready frame, so the 20 s of silence further down is two
    // intervals.
    FakeRealtimeSocket *socket = connectReady({{"heartbeatIntervalMs"_L1, 10'000}});
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(resyncPasses, 1);
    ASSERT_EQ(list.requests.size(), 1u);
    EXPECT_TRUE(list.requests[0].full);
    // Settled as a success so that no retry of this route adds to the request count later on.
    list.settleAll(true);

    clock.advance(20'000);
    ASSERT_EQ(manager->getStatus(), RealtimeStatus::Stale);
    // Any sign of life ends the stale state on the same socket. No ready frame was involved, so
    // retries go up to 2 while the resync passes stay at 1.
    socket->push(QJsonObject{{"type"_L1, u"pong"_s}});
    EXPECT_EQ(manager->getStatus(), RealtimeStatus::Ready);
    EXPECT_EQ(retries, 2);
    EXPECT_EQ(resyncPasses, 1);
    EXPECT_EQ(list.requests.size(), 1u);
}

TEST_F(RealtimeManagerTest, ResyncsAreThrottledToOnePerThreeSeconds) {
    int resyncPasses = 0;
    Subscription onPass = manager->subscribeResyncPass([&] { ++resyncPasses; });
    // Works without a connection; this test never calls connect(). The first request passes at
    // once and opens the window at 0 ms.
    manager->requestResync();
    EXPECT_EQ(resyncPasses, 1);
    clock.advance(1'000);
    manager->requestResync();
    // Two requests inside the window share one later pass.
    manager->requestResync();
    EXPECT_EQ(resyncPasses, 1);
    // This reaches 2,999 ms, the last moment of the window; the next millisecond makes it 3,000
    // and lets the waiting pass run.
    clock.advance(1'999);
    EXPECT_EQ(resyncPasses, 1);
    clock.advance(1); // the end of the window
    EXPECT_EQ(resyncPasses, 2);
    clock.advance(10'000);
    // The two requests were used up by a single pass, so a quiet line does not keep resyncing.
    EXPECT_EQ(resyncPasses, 2);

    // Closing drops the scheduled one.
    manager->requestResync();
    // The window is long over, so the request before this one runs at once as pass 3, and this one
    // is scheduled for its end. Without the cancel in close() the count would reach 4.
    manager->requestResync();
    manager->close();
    clock.advance(10'000);
    EXPECT_EQ(resyncPasses, 3);
}

TEST_F(RealtimeManagerTest, RoutesReportFailureHitTheCapAndStopWhenUnsubscribed) {
    manager->configureResync(10);
    EXPECT_EQ(manager->getSyncMaxAttempts(), 10);
    Route warm;
    warm.subscription = addRoute(warm, u"warm"_s);
    connectReady();
    ASSERT_EQ(warm.requests.size(), 1u);
    // The connection starts attempt 1, and each of the first nine failures is followed by another
    // within 30 s, which makes 10. The tenth failure meets the cap, so the last advance starts
    // nothing.
    for (int i = 0; i < 10; ++i) {
        warm.settleAll(false);
        sockets.last()->push(QJsonObject{{"type"_L1, u"pong"_s}}); // keeps the line up
        clock.advance(30'000);
    }
    EXPECT_EQ(warm.requests.size(), 10u);
    const auto abandoned = std::find_if(tracked.begin(), tracked.end(),
                                        [](const auto &t) { return t.first == u"chat_message_sync_abandoned"; });
    ASSERT_NE(abandoned, tracked.end());
    EXPECT_EQ(abandoned->second.value(u"route"_s), u"warm"_s);
    EXPECT_EQ(abandoned->second.value(u"reason"_s), u"cap"_s);
    EXPECT_EQ(abandoned->second.value(u"attempts"_s), 10);
    // An attempt that returns false carries no error of its own; the manager supplies this text
    // with the route's name.
    EXPECT_EQ(abandoned->second.value(u"error_message"_s), u"resync route warm reported failure"_s);

    // A poll does not revive an abandoned route, while the "ws" trigger below does, giving request
    // 11.
    manager->triggerRoute(u"warm"_s, u"poll"_s);
    EXPECT_EQ(warm.requests.size(), 10u);
    manager->triggerRoute(u"list"_s, u"resync"_s); // another route: nothing here
    EXPECT_EQ(warm.requests.size(), 10u);
    manager->triggerRoute(u"warm"_s, u"ws"_s);
    ASSERT_EQ(warm.requests.size(), 11u);
    EXPECT_FALSE(warm.requests.back().full); // only "resync" asks for a full pass

    warm.subscription.unsubscribe();
    // Neither a direct trigger nor a general resync may reach a route that has left, and its
    // unfinished eleventh attempt must not lead to a retry.
    manager->triggerRoute(u"warm"_s, u"resync"_s);
    manager->requestResync();
    clock.advance(60'000);
    EXPECT_EQ(warm.requests.size(), 11u);
    // Lets the attempt still pending from before the unsubscribe finish, now that its route is
    // gone.
    warm.settleAll(true);
}

TEST_F(RealtimeManagerTest, ARouteMayLeaveFromInsideItsOwnAttempt) {
    // Declared before it is assigned so that the callback can capture it by reference and drop its
    // own registration.
    Subscription route;
    int runs = 0;
    route = manager->subscribeResync([&](ResyncRequest) -> QCoro::Task<bool> {
        ++runs;
        route.unsubscribe();
        // The inner lambda captures nothing, so the task does not depend on the closure, which is
        // gone before the task is awaited. Reporting false would normally earn a retry; the single
        // run after 60 s shows that none was planned.
        return []() -> QCoro::Task<bool> { co_return false; }();
    });
    connectReady();
    drainEvents();
    clock.advance(60'000);
    EXPECT_EQ(runs, 1);
}

TEST_F(RealtimeManagerTest, RetriesWaitForALiveLineAndAWorkingNetwork) {
    Route list;
    list.subscription = addRoute(list, u"list"_s);
    connectReady();
    list.settleAll(false);
    networkDown = true;
    EXPECT_FALSE(manager->canAttemptSync());
    // Three seconds pass with the network down, long enough for retries to fall due, and no
    // request goes out.
    clock.advance(1'000 + 2'000);
    EXPECT_EQ(list.requests.size(), 1u);
    networkDown = false;
    // The retry comes by itself 7 s after the failure; the network's return needs no separate
    // signal.
    clock.advance(4'000);
    EXPECT_EQ(list.requests.size(), 2u);
    // The time spent without a network is not counted: this is attempt 1 after the initial 0, and
    // being a retry it does not ask for a full pass.
    EXPECT_EQ(list.requests[1].attempt, 1);
    EXPECT_FALSE(list.requests[1].full);
    list.settleAll(true);
    const auto recovered = std::find_if(tracked.begin(), tracked.end(),
                                        [](const auto &t) { return t.first == u"chat_message_sync_recovered"; });
    ASSERT_NE(recovered, tracked.end());
    EXPECT_EQ(recovered->second.value(u"attempts"_s), 1);
}

TEST_F(RealtimeManagerTest, CloseCancelsRoutesWithTheNormalisedReason) {
    QStringList reasons;
    Subscription onCancel = manager->subscribeCancel([&](const QString &reason) { reasons << reason; });
    Route list;
    list.subscription = addRoute(list, u"list"_s);
    connectReady();
    // Leaves the route waiting for a retry, so that each close() in the loop has something to
    // cancel.
    list.settleAll(false);
    for (const QString &reason : {u"background"_s, u"switch"_s, u"logout"_s}) {
        manager->close(reason);
        manager->connect();
        sockets.last()->push(readyFrame());
        list.settleAll(false);
    }
    // Subscribers get "logout" for a switch as well, while "background" is passed on as it is.
    EXPECT_EQ(reasons, (QStringList{u"background"_s, u"logout"_s, u"logout"_s}));
    manager->close();
    EXPECT_EQ(manager->getStatus(), RealtimeStatus::Closed);
    auto outcome = std::make_shared<SendOutcome>();
    // On a closed line the send fails through its task instead of waiting for a connection.
    auto observer = observe(manager->sendEvent(u"game.channel.append"_s, QJsonObject{}), outcome);
    drainEvents();
    EXPECT_EQ(outcome->errorName, u"RealtimeNotReadyError");
    clock.advance(60'000);
    list.settleAll(true);
}

TEST_F(RealtimeManagerTest, ANewTokenReconnectsOnlyALineDownForWantOfOne) {
    FakeRealtimeSocket *first = connectReady();
    // A working line keeps its socket (and its pending acks) over a refresh.
    tokens.set(goodToken(u"refreshed"_s));
    EXPECT_EQ(sockets.count(), 1);
    EXPECT_FALSE(first->closedByClient);
    EXPECT_EQ(manager->getStatus(), RealtimeStatus::Ready);

    // A line down for another reason waits for its back-off, which then
    // takes the newest token.
    first->serverClose();
    // The new token alone does not shorten the wait: no second socket exists until the clock has
    // moved.
    tokens.set(goodToken(u"again"_s));
    EXPECT_EQ(sockets.count(), 1);
    clock.advance(1'000);
    ASSERT_EQ(sockets.count(), 2);
    // The token travels as the last entry of the socket's protocols, so this shows which token the
    // reconnect picked up.
    EXPECT_EQ(sockets.last()->protocols.last(), u"bearer."_s + goodToken(u"again"_s));
    sockets.last()->push(readyFrame());

    // A reconnect that finds no token gives up until a token comes back.
    tokens.set(QString());
    sockets.last()->serverClose();
    clock.advance(1'000);
    // The back-off ended with no token to use, so no socket was opened and the status is Closed
    // instead of Connecting.
    EXPECT_EQ(manager->getStatus(), RealtimeStatus::Closed);
    EXPECT_EQ(sockets.count(), 2);
    tokens.set(goodToken(u"back"_s));
    // The third socket exists without any clock advance: a line given up for want of a token is
    // waiting for exactly this signal.
    ASSERT_EQ(sockets.count(), 3);
    sockets.last()->push(readyFrame());
    EXPECT_EQ(manager->getStatus(), RealtimeStatus::Ready);

    // Signed out: the lifecycle closes; a token change then opens nothing.
    manager->close();
    tokens.set(goodToken(u"third"_s));
    // The status is Closed as it was above, but here close() was called, so a new token must not
    // undo it.
    EXPECT_EQ(sockets.count(), 3);
}

TEST_F(RealtimeManagerTest, ARefusedTokenAsksForAFreshOneAtOnceAndItReconnects) {
    FakeRealtimeSocket *first = connectReady();
    first->serverClose(); // the service dropped the line
    clock.advance(1'000);
    ASSERT_EQ(sockets.count(), 2);
    // The close code is what tells a refused upgrade from an ordinary drop; the plain
    // serverClose() above asked for no token.
    sockets.last()->serverClose(kUpgradeUnauthorizedCode); // and refused the expired token
    EXPECT_EQ(tokens.freshRequests, 1) << "at once, not at the next session check";
    tokens.set(goodToken(u"fresh"_s));
    // The clock has stood still since the refusal, so this socket can only come from the token
    // change.
    ASSERT_EQ(sockets.count(), 3) << "without waiting for the back-off";
    EXPECT_EQ(sockets.last()->protocols.last(), u"bearer."_s + goodToken(u"fresh"_s));
    sockets.last()->push(readyFrame());
    EXPECT_EQ(manager->getStatus(), RealtimeStatus::Ready);
    // The second ready line asks for nothing more, so one refusal costs one request.
    EXPECT_EQ(tokens.freshRequests, 1);
}

TEST_F(RealtimeManagerTest, ActivityFollowsTheWindowNotTheFocus) {
    FakeRealtimeSocket *socket = connectReady();
    // The change is reported at once by a ping; the clock has not moved, so it is not the periodic
    // one.
    activity.set(AppState::Background);
    const auto pings = socket->sentOfType(u"ping"_s);
    ASSERT_EQ(pings.size(), 1);
    EXPECT_EQ(pings[0].value("payload"_L1).toObject().value("data"_L1).toObject().value("appState"_L1), u"bg"_s);
    EXPECT_EQ(manager->getStatus(), RealtimeStatus::Ready); // the desktop keeps the line in the background

    int resyncPasses = 0;
    Subscription onPass = manager->subscribeResyncPass([&] { ++resyncPasses; });
    // The resync made when the line became Ready opened the three-second window. Waiting it out
    // lets the one on return run at once instead of being held back.
    clock.advance(3'000);
    activity.set(AppState::Foreground); // back: reconnect and resync
    EXPECT_EQ(sockets.count(), 2);
    // Checked before the new socket is ready: the pass comes from the return to the foreground,
    // not from the ready frame.
    EXPECT_EQ(resyncPasses, 1);
    sockets.last()->push(readyFrame());
    // Long enough for the periodic ping of the new connection to fall due, which must carry the
    // foreground state.
    clock.advance(25'000);
    const auto fresh = sockets.last()->sentOfType(u"ping"_s);
    ASSERT_FALSE(fresh.isEmpty());
    EXPECT_EQ(fresh[0].value("payload"_L1).toObject().value("data"_L1).toObject().value("appState"_L1), u"fg"_s);
}

TEST_F(RealtimeManagerTest, ACloseFromInsideAStatusCallbackIsSafe) {
    Subscription onStatus = manager->subscribeStatus([&](RealtimeStatus s) {
        // The callback runs while the ready frame is still being handled, so the manager closes
        // its client with that client's own code on the call stack.
        if (s == RealtimeStatus::Ready)
            manager->close();
    });
    connectReady();
    EXPECT_EQ(manager->getStatus(), RealtimeStatus::Closed);
    drainEvents();
    manager->connect();
    // The manager is usable afterwards: the nested close() let go of the first connection object,
    // and this connect() builds another.
    EXPECT_EQ(clientsCreated, 2);
}

TEST(AppRealtimeClient, UrlCarriesTheBuildVersionAndTheClientParameters) {
    for (const Market market : {Market::Overseas, Market::Cn}) {
        // Changes the market for the whole process, so the URL has to be built after it in each
        // round. The last round leaves Cn applied for the code below.
        applyMarket(market);
        const QUrl url = appRealtimeUrl();
        EXPECT_EQ(url.adjusted(QUrl::RemoveQuery), QUrl(environmentsFor(market).value(u"prod"_s).wsUrl));
        EXPECT_TRUE(url.query().startsWith(u"version="));
    }

    ManualClock clock;
    FakeRealtimeSocketFactory sockets;
    FakeTokens tokens;
    // Here wsUrl is left unset, so the client falls back to the app's own URL, and the fake socket
    // records what would be dialled.
    for (bool desktop : {true, false}) {
        AppRealtimeEnvironment environment;
        environment.clock = &clock;
        environment.tokens = &tokens;
        environment.socketFactory = sockets.factory();
        environment.inDesktopShell = desktop;
        // Declared before the client whose callback refers to it, so it is still there when the
        // client is destroyed at the end of the round.
        int statusCalls = 0;
        RealtimeClientCallbacks overrides;
        overrides.onStatusChange = [&](RealtimeStatus) { ++statusCalls; };
        auto client = createAppRealtimeClient(environment, overrides);
        client->connect();
        const QUrlQuery query(sockets.last()->url);
        EXPECT_EQ(query.queryItemValue(u"clientType"_s), desktop ? u"desktop" : u"web");
        EXPECT_EQ(query.queryItemValue(u"imBigOctopus"_s), u"1");
        EXPECT_TRUE(query.hasQueryItem(u"version"_s));
        // One call, for Connecting: no ready frame is pushed. It also shows that the callbacks
        // given to the factory are the ones in use.
        EXPECT_EQ(statusCalls, 1);
    }
}
