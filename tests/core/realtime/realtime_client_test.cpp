/*
 * Drives the realtime client through fake sockets and a manual clock, so that timers fire exactly
 * when a test advances time. A typical test builds a client with make(), connects, lets the newest
 * socket push a "ready" frame, and then plays the server while watching status changes, sent
 * frames and the number of sockets and timers. Published events are followed through observer
 * tasks, which settle only after the event loop has been drained. The groups cover connecting and
 * backoff, heartbeat and silence, event dispatch, acknowledgements and closing.
 */
#include "core/realtime/realtime_client.h"

#include "support/await.h"
#include "fake_realtime_socket.h"
#include "realtime_test_support.h"

#include "core/time/manual_clock.h"

#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

class RealtimeClientTest : public ::testing::Test {
public:
    // Can be called again within a test; the previous client is destroyed once the new one is
    // assigned. The token is read through the fixture whenever the client asks, so changing it
    // later takes effect. The filter is copied here and must therefore be set before the call.
    void make(bool livenessInBackground = false) {
        RealtimeClientConfig config;
        config.wsUrl = [this] {
            ++urlReads;
            return QUrl(u"wss://ws.test/ws?version=1.11.1"_s);
        };
        config.getAccessToken = [this] { return token; };
        config.socketFactory = sockets.factory();
        config.clock = &clock;
        config.clientType = u"desktop"_s;
        config.imBigOctopus = true;
        config.livenessInBackground = livenessInBackground;
        config.callbacks.onStatusChange = [this](RealtimeStatus s) { statuses << s; };
        config.acknowledgedOnReceipt = {u"im.outbox"_s};
        config.acceptsEvent = acceptsEvent;
        client = createRealtimeClient(std::move(config));
    }

    // The data's "id" (or "-") of every event of that name, as delivered.
    Subscription record(const QString &event, QStringList &into) {
        // The list is captured by reference and must outlive the subscription. The name is copied,
        // because the argument may be a temporary.
        return client->onEvent(event, [&into, event](const QJsonValue &data, const WsEnvelope &frame) {
            EXPECT_EQ(frame.event, event);
            into << data.toObject().value("id"_L1).toString(u"-"_s);
        });
    }

    // Both steps happen without moving the clock, so timers that start with "ready" count from the
    // moment of this call.
    FakeRealtimeSocket *connectReady(const QJsonObject &readyData = {}) {
        client->connect();
        sockets.last()->push(readyFrame(readyData));
        return sockets.last();
    }

    // The task is kept in observers, since it may still be waiting when this returns. Draining
    // lets a send that fails at once report its error before the caller looks at the outcome.
    std::shared_ptr<SendOutcome> send(const QString &event = u"game.channel.append"_s, SendEventOptions options = {}) {
        auto outcome = std::make_shared<SendOutcome>();
        observers.push_back(observe(client->sendEvent(event, QJsonObject{{"k"_L1, 1}}, options), outcome));
        drainEvents();
        return outcome;
    }

    void TearDown() override {
        client.reset();
        drainEvents(); // lets the observers of failed events finish
    }

    ManualClock clock;
    FakeRealtimeSocketFactory sockets;
    QString token = goodToken();
    int urlReads = 0;
    QList<RealtimeStatus> statuses;
    // Left empty, it refuses nothing.
    std::function<bool(const WsEnvelope &)> acceptsEvent;
    std::vector<QCoro::Task<>> observers;
    // Declared last and so destroyed first, while the clock and the sockets it was configured with
    // still exist.
    std::unique_ptr<RealtimeClient> client;
};

// The id the client gave its latest published event, which an answer has to quote. At least one
// event must have been sent.
QString lastEventId(FakeRealtimeSocket *socket) {
    return socket->sentOfType(u"event"_s).last().value("msgId"_L1).toString();
}

} // namespace

TEST_F(RealtimeClientTest, OpensWithTheUrlParametersAndBothSubprotocols) {
    make();
    client->connect();
    ASSERT_EQ(sockets.count(), 1);
    FakeRealtimeSocket *socket = sockets.last();
    EXPECT_TRUE(socket->opened);
    // The two parameters are added behind the query that the configured URL already has.
    EXPECT_EQ(socket->url.toString(), u"wss://ws.test/ws?version=1.11.1&clientType=desktop&imBigOctopus=1");
    EXPECT_EQ(socket->protocols, (QStringList{u"mirelo.im.v1"_s, u"bearer."_s + token}));
    EXPECT_EQ(client->getStatus(), RealtimeStatus::Connecting);

    client->connect(); // already connecting: nothing new
    EXPECT_EQ(sockets.count(), 1);
    socket->push(readyFrame());
    EXPECT_EQ(client->getStatus(), RealtimeStatus::Ready);
    EXPECT_EQ(statuses, (QList{RealtimeStatus::Connecting, RealtimeStatus::Ready}));

    // A new token and URL are read at every attempt.
    token = goodToken(u"second"_s);
    socket->serverClose();
    // One second is the first reconnect delay.
    clock.advance(1'000);
    ASSERT_EQ(sockets.count(), 2);
    EXPECT_EQ(sockets.last()->protocols.last(), u"bearer."_s + token);
    // One read for each of the two attempts; the ignored second connect() did not ask for the URL.
    EXPECT_EQ(urlReads, 2);
}

TEST_F(RealtimeClientTest, WithoutAUsableTokenTheStatusIsClosedAndNothingIsScheduled) {
    // Empty, not in the form of a JWT, and one with a space, which a subprotocol name cannot
    // contain.
    for (const QString &bad : {QString(), u"not-a-jwt"_s, u"a.b c.d"_s}) {
        token = bad;
        make();
        client->connect();
        EXPECT_EQ(client->getStatus(), RealtimeStatus::Closed) << qPrintable(bad);
        EXPECT_EQ(sockets.count(), 0);
        EXPECT_EQ(clock.activeTimerCount(), 0);
    }
    // A reconnect that finds the token gone also ends in "closed".
    token = goodToken();
    make();
    client->connect();
    // The token disappears while a socket is open. Losing that socket still schedules a reconnect;
    // the attempt a second later finds no token, opens nothing and leaves no timer behind.
    token.clear();
    sockets.last()->serverClose();
    clock.advance(1'000);
    EXPECT_EQ(client->getStatus(), RealtimeStatus::Closed);
    EXPECT_EQ(sockets.count(), 1);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(RealtimeClientTest, HeartbeatCarriesTheSequenceAndAppState) {
    make();
    // Ping 1 comes from the timer at 10 s, ping 2 from the switch to the background, and ping 3
    // from the timer at 20 s. Repeating the same state adds none, hence three.
    FakeRealtimeSocket *socket = connectReady({{"heartbeatIntervalMs"_L1, 10'000}});
    clock.advance(10'000);
    client->setAppState(AppState::Background); // immediate ping with the new state
    clock.advance(10'000);
    client->setAppState(AppState::Background); // unchanged: no ping
    const auto pings = socket->sentOfType(u"ping"_s);
    ASSERT_EQ(pings.size(), 3);
    const QStringList expected[] = {{u"1"_s, u"fg"_s}, {u"2"_s, u"bg"_s}, {u"3"_s, u"bg"_s}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject data = pings[i].value("payload"_L1).toObject().value("data"_L1).toObject();
        EXPECT_EQ(data.value("sequence"_L1).toString(), expected[i][0]);
        EXPECT_EQ(data.value("appState"_L1).toString(), expected[i][1]);
        EXPECT_EQ(pings[i].value("version"_L1).toInt(), 1);
    }

    // The counter survives a reconnect; a "ready" while in the background
    // pings at once.
    socket->serverClose();
    clock.advance(1'000);
    sockets.last()->push(readyFrame({{"heartbeatIntervalMs"_L1, 10'000}}));
    const auto next = sockets.last()->sentOfType(u"ping"_s);
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next[0].value("payload"_L1).toObject().value("data"_L1).toObject().value("sequence"_L1), u"4"_s);
}

TEST_F(RealtimeClientTest, NonsenseHeartbeatIntervalsDoNotSpinTheTimer) {
    struct Case {
        QJsonValue interval;
        qint64 period;
    };
    // Zero, negative, text and null all fall back to 25 s. A positive but tiny value is raised to
    // 1 s instead.
    const Case cases[] = {{0, 25'000}, {-10, 25'000}, {u"1000"_s, 25'000}, {QJsonValue(), 25'000}, {1, 1'000}};
    for (const Case &c : cases) {
        make();
        QJsonObject data;
        if (!c.interval.isUndefined())
            data.insert("heartbeatIntervalMs"_L1, c.interval);
        FakeRealtimeSocket *socket = connectReady(data);
        // One millisecond short of the period there must be no ping, and at the period exactly
        // one.
        clock.advance(c.period - 1);
        EXPECT_EQ(socket->sentOfType(u"ping"_s).size(), 0);
        clock.advance(1);
        EXPECT_EQ(socket->sentOfType(u"ping"_s).size(), 1);
        client.reset();
    }
}

// Silence is measured every 10 s; a frame at t = 5 s puts the thresholds
// exactly on a check, where "more than" must not yet trigger.
TEST_F(RealtimeClientTest, StaleAndDeadThresholdsFollowTheHeartbeatInterval) {
    struct Case {
        qint64 interval;
        qint64 stale;
        qint64 dead;
    };
    // Stale lies 5 s and dead 45 s above the interval in both cases: 40 s gives 45 and 85, 10 s
    // gives 15 and 55.
    for (const Case c : {Case{40'000, 45'000, 85'000}, Case{10'000, 15'000, 55'000}}) {
        make();
        // The clock runs on from one case to the next, so times are measured from here.
        const qint64 start = clock.monotonicMs();
        FakeRealtimeSocket *socket = connectReady({{"heartbeatIntervalMs"_L1, double(c.interval)}});
        clock.advance(5'000);
        socket->push(QJsonObject{{"type"_L1, u"pong"_s}});
        // Drops Connecting and Ready, so that the final comparison holds just the two later
        // changes.
        statuses.clear();

        clock.advance(c.stale); // check at 5 s + stale: silence == stale
        EXPECT_EQ(client->getStatus(), RealtimeStatus::Ready) << c.interval;
        // For the 40 s interval this is the check at 60 s: silence is 55 s, now above 45.
        clock.advance(10'000);
        EXPECT_EQ(client->getStatus(), RealtimeStatus::Stale) << c.interval;
        // Moves to the check where silence equals the dead limit, whatever was advanced before.
        // For the 40 s interval that is from 60 s to 90 s, with 85 s of silence.
        clock.advance(start + 5'000 + c.dead - clock.monotonicMs());
        EXPECT_EQ(client->getStatus(), RealtimeStatus::Stale) << c.interval;
        EXPECT_FALSE(socket->closedByClient);
        // The next check finds more than the limit and drops the socket. The status goes straight
        // to Connecting, while the new socket follows only after the reconnect delay.
        clock.advance(10'000);
        EXPECT_EQ(client->getStatus(), RealtimeStatus::Connecting) << c.interval;
        EXPECT_TRUE(socket->closedByClient);
        EXPECT_EQ(socket->closeCode, 1000);
        EXPECT_EQ(socket->closeReason, u"client discarded");
        EXPECT_EQ(statuses, (QList{RealtimeStatus::Stale, RealtimeStatus::Connecting}));

        const int before = sockets.count();
        clock.advance(1'000); // the first reconnect waits 1 s
        EXPECT_EQ(sockets.count(), before + 1);
        client.reset();
    }
}

TEST_F(RealtimeClientTest, AnyFrameEndsStalenessAndBackgroundSilenceCountsOnlyWhenAsked) {
    make();
    FakeRealtimeSocket *socket = connectReady({{"heartbeatIntervalMs"_L1, 10'000}});
    // At 20 s the silence is over the 15 s limit of this interval. The client's own pings do not
    // count as a sign of life.
    clock.advance(20'000);
    ASSERT_EQ(client->getStatus(), RealtimeStatus::Stale);
    // Receiving anything proves that the line works, even if it cannot be parsed.
    socket->pushText(u"garbage that is not json"_s);
    EXPECT_EQ(client->getStatus(), RealtimeStatus::Ready);

    for (bool inBackground : {false, true}) {
        make(inBackground);
        connectReady({{"heartbeatIntervalMs"_L1, 10'000}});
        client->setAppState(AppState::Background);
        // Twice the stale limit passes in the background. Without background liveness the status
        // stays Ready; with it the silence is counted as usual.
        clock.advance(30'000);
        EXPECT_EQ(client->getStatus(), inBackground ? RealtimeStatus::Stale : RealtimeStatus::Ready);
        // Coming back counts as a sign of life.
        client->setAppState(AppState::Foreground);
        // Without background liveness, counting starts afresh on return, and 10 s is below the
        // limit of 15. With it, the return resets nothing: silence has reached 40 s, which is
        // stale but not yet dead.
        clock.advance(10'000);
        EXPECT_EQ(client->getStatus(), inBackground ? RealtimeStatus::Stale : RealtimeStatus::Ready);
    }
}

TEST_F(RealtimeClientTest, FailedOpeningsBackOffAndReadyOrConnectStartsAgain) {
    make();
    client->connect();
    // Loses the current socket and checks that the next one opens at exactly the given delay and
    // not a millisecond sooner. The status shows Connecting during the wait, not Closed.
    auto expectNextAfter = [&](qint64 delay) {
        const int before = sockets.count();
        sockets.last()->serverClose();
        EXPECT_EQ(client->getStatus(), RealtimeStatus::Connecting);
        clock.advance(delay - 1);
        EXPECT_EQ(sockets.count(), before) << delay;
        clock.advance(1);
        EXPECT_EQ(sockets.count(), before + 1) << delay;
    };
    // Delays double from 1 s to 16 s, then stop at 30 s, where doubling would give 32.
    for (qint64 delay : {1'000, 2'000, 4'000, 8'000, 16'000, 30'000, 30'000})
        expectNextAfter(delay);
    // Reaching "ready" puts the delay back to 1 s.
    sockets.last()->push(readyFrame());
    expectNextAfter(1'000);
    expectNextAfter(2'000);
    // The next delay would have been 4 s; a forced connect opens a new socket and also starts the
    // series again.
    client->connect({.force = true});
    expectNextAfter(1'000);
}

TEST_F(RealtimeClientTest, ALineThatNeverSaysReadyIsReplaced) {
    make();
    client->connect();
    FakeRealtimeSocket *silent = sockets.last();
    // The opening has 55 s to produce a "ready". Being connected without it is not enough, as the
    // socket here stays open and silent.
    clock.advance(55'000 - 1);
    EXPECT_FALSE(silent->closedByClient);
    clock.advance(1);
    EXPECT_TRUE(silent->closedByClient);
    EXPECT_EQ(client->getStatus(), RealtimeStatus::Connecting);
    // The replacement goes through the usual reconnect delay instead of opening at once.
    clock.advance(1'000);
    ASSERT_EQ(sockets.count(), 2);
    sockets.last()->push(readyFrame());
    clock.advance(55'000); // ready in time: no deadline any more
    EXPECT_EQ(sockets.count(), 2);
}

TEST_F(RealtimeClientTest, EventsNamedForAckAreAckedOnReceiptWhateverTheirData) {
    make();
    FakeRealtimeSocket *socket = connectReady();
    QStringList outbox;
    Subscription sub = record(u"im.outbox"_s, outbox);

    socket->push(eventFrame(u"im.outbox"_s, QJsonObject{{"id"_L1, u"1"_s}}, u"srv-1"_s));
    // The data is text rather than an object. It is still delivered, where record() notes "-", and
    // still acknowledged, because the acknowledgement depends on the event's name and id alone.
    socket->push(eventFrame(u"im.outbox"_s, u"not a record"_s, u"srv-2"_s));
    socket->push(eventFrame(u"im.outbox"_s, QJsonObject{{"id"_L1, u"3"_s}})); // no msgId: nothing to ack
    sub.unsubscribe();
    // With the handler gone, the server must still be told that the event arrived.
    socket->push(eventFrame(u"im.outbox"_s, QJsonObject{}, u"srv-4"_s)); // acked though nobody listens
    socket->push(eventFrame(u"card.changed"_s, QJsonObject{}, u"srv-5"_s)); // not acked on receipt

    const auto acks = socket->sentOfType(u"ack"_s);
    QStringList ackedIds;
    for (const QJsonObject &ack : acks) {
        ackedIds << ack.value("payload"_L1).toObject().value("data"_L1).toObject().value("messageId"_L1).toString();
        // The acknowledgement has an id of its own, made by the client; the server's id travels
        // inside the payload as messageId.
        EXPECT_TRUE(ack.value("msgId"_L1).toString().startsWith(u"web-"));
        EXPECT_FALSE(ack.contains("ackId"_L1));
        EXPECT_TRUE(ack.value("ts"_L1).isDouble());
    }
    EXPECT_EQ(ackedIds, (QStringList{u"srv-1"_s, u"srv-2"_s, u"srv-4"_s}));
    EXPECT_EQ(outbox, (QStringList{u"1"_s, u"-"_s, u"3"_s}));
}

TEST_F(RealtimeClientTest, PushedEventsReachOnlyTheHandlersOfTheirNameThatTheFilterLets) {
    QStringList refused;
    // Assigned before make(), which copies it into the configuration. It notes what it turns away,
    // so the test can see which events reached it.
    acceptsEvent = [&refused](const WsEnvelope &frame) {
        if (frame.event == u"big_octopus.changed")
            throw std::runtime_error("filter failure"); // counts as refused
        const bool accepted = frame.data.toObject().value("id"_L1).toString() != u"refused";
        if (!accepted)
            refused << frame.event;
        return accepted;
    };
    make();
    FakeRealtimeSocket *socket = connectReady();
    QStringList cards, pins;
    Subscription onCards = record(u"card.changed"_s, cards);
    Subscription onPins = record(u"island.pins.changed"_s, pins);
    // Writes into the same list as the pins handler, so an octopus event let through by the
    // throwing filter would show up there.
    Subscription onOctopus = record(u"big_octopus.changed"_s, pins);

    socket->push(eventFrame(u"card.changed"_s, QJsonObject{{"id"_L1, u"a"_s}}));
    socket->push(eventFrame(u"island.pins.changed"_s, QJsonObject{{"id"_L1, u"p"_s}}));
    socket->push(eventFrame(u"card.changed"_s, QJsonObject{{"id"_L1, u"refused"_s}}));
    socket->push(eventFrame(u"friend.request.updated"_s, QJsonObject{{"id"_L1, u"nobody"_s}}));
    socket->push(eventFrame(u"big_octopus.changed"_s, QJsonObject{}));
    socket->push(QJsonObject{{"type"_L1, u"event"_s}}); // no name
    // The next card event passes the filter, but its handler is gone, so "late" must not be
    // recorded.
    onCards.unsubscribe();
    socket->push(eventFrame(u"card.changed"_s, QJsonObject{{"id"_L1, u"late"_s}}));

    EXPECT_EQ(cards, QStringList{u"a"_s});
    EXPECT_EQ(pins, QStringList{u"p"_s});
    // The filter sees named events only, whether or not anyone listens.
    EXPECT_EQ(refused, QStringList{u"card.changed"_s});
    EXPECT_EQ(client->getStatus(), RealtimeStatus::Ready);
}

TEST_F(RealtimeClientTest, DispatchSurvivesThrowingAndUnsubscribingHandlers) {
    make();
    FakeRealtimeSocket *socket = connectReady();
    QStringList calls;
    // Declared ahead of the handlers, because the first one unsubscribes itself and the third and
    // assigns the fourth while it runs.
    Subscription first, second, third, late;
    first = client->onEvent(u"card.changed"_s, [&](const QJsonValue &, const WsEnvelope &) {
        calls << u"first"_s;
        first.unsubscribe();  // itself
        third.unsubscribe();  // a later one: must not be called any more
        late = client->onEvent(u"card.changed"_s, [&](const QJsonValue &, const WsEnvelope &) { calls << u"late"_s; });
    });
    second = client->onEvent(u"card.changed"_s, [&](const QJsonValue &, const WsEnvelope &) {
        calls << u"second"_s;
        throw std::runtime_error("handler failure");
    });
    third = client->onEvent(u"card.changed"_s, [&](const QJsonValue &, const WsEnvelope &) { calls << u"third"_s; });

    // One frame, four effects: first runs and removes itself, second runs although it throws,
    // third is skipped because it was removed earlier in the same round, and late has to wait for
    // the next event.
    socket->push(eventFrame(u"card.changed"_s, QJsonObject{}));
    EXPECT_EQ(calls, (QStringList{u"first"_s, u"second"_s}));
    calls.clear();
    socket->push(eventFrame(u"card.changed"_s, QJsonObject{}));
    EXPECT_EQ(calls, (QStringList{u"second"_s, u"late"_s}));

    // Subscriptions may outlive the client.
    client.reset();
    // The client is gone by now, so unsubscribing must not reach into it.
    second.unsubscribe();
}

TEST_F(RealtimeClientTest, PublishedEventsSettleExactlyOnceOnEveryPath) {
    // Each case ends one pending event in its own way through settle and lists what the sender
    // should then see. An empty errorName means that the event was acknowledged.
    struct Case {
        const char *name;
        std::function<void(RealtimeClientTest &, FakeRealtimeSocket *, const QString &id)> settle;
        QString errorName;
        QString errorMessage;
        QString nackCode;
        std::optional<qint64> seq;
    };
    // An answer with unreadable data still settles the event: such an ack succeeds without a
    // sequence number, and such a nack reports UNKNOWN. Losing the line fails the event in the
    // same way whether the server, a forced reconnect, close() or the client's destruction causes
    // it.
    const Case cases[] = {
        {"ack",
         [](auto &, auto *s, const QString &id) {
             s->push(answerFrame(u"ack"_s, id, QJsonObject{{"seq"_L1, 7}, {"ts"_L1, 99}}));
         },
         {}, {}, {}, 7},
        {"unreadable ack", [](auto &, auto *s, const QString &id) { s->push(answerFrame(u"ack"_s, id, u"?"_s)); },
         {}, {}, {}, std::nullopt},
        {"nack",
         [](auto &, auto *s, const QString &id) {
             s->push(answerFrame(u"nack"_s, id, QJsonObject{{"code"_L1, u"SEQ_CONFLICT"_s}}));
         },
         u"RealtimeNackError"_s, u"realtime nack: SEQ_CONFLICT"_s, u"SEQ_CONFLICT"_s, std::nullopt},
        {"unreadable nack", [](auto &, auto *s, const QString &id) { s->push(answerFrame(u"nack"_s, id, 5)); },
         u"RealtimeNackError"_s, u"realtime nack: UNKNOWN"_s, u"UNKNOWN"_s, std::nullopt},
        {"time-out", [](auto &t, auto *, const QString &) { t.clock.advance(5'000); }, u"RealtimeTimeoutError"_s,
         u"realtime ack timeout"_s, {}, std::nullopt},
        {"server close", [](auto &, auto *s, const QString &) { s->serverClose(); }, u"RealtimeDisconnectedError"_s,
         u"realtime disconnected"_s, {}, std::nullopt},
        {"forced reconnect", [](auto &t, auto *, const QString &) { t.client->connect({.force = true}); },
         u"RealtimeDisconnectedError"_s, u"realtime disconnected"_s, {}, std::nullopt},
        {"close", [](auto &t, auto *, const QString &) { t.client->close(); }, u"RealtimeDisconnectedError"_s,
         u"realtime disconnected"_s, {}, std::nullopt},
        {"client destroyed", [](auto &t, auto *, const QString &) { t.client.reset(); },
         u"RealtimeDisconnectedError"_s, u"realtime disconnected"_s, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        make();
        FakeRealtimeSocket *socket = connectReady();
        clock.advance(4'999); // the clock moving before the send must not shorten the time-out
        const auto outcome = send();
        const QString id = lastEventId(socket);
        // One millisecond short of the 5 s time-out, so the event must still be open and settle is
        // what ends it.
        clock.advance(4'999);
        drainEvents();
        EXPECT_EQ(outcome->settled, 0) << c.name;
        c.settle(*this, socket, id);
        drainEvents();
        EXPECT_EQ(outcome->settled, 1) << c.name;
        EXPECT_EQ(outcome->errorName, c.errorName) << c.name;
        EXPECT_EQ(outcome->errorMessage, c.errorMessage) << c.name;
        EXPECT_EQ(outcome->nackCode, c.nackCode) << c.name;
        if (c.errorName.isEmpty()) {
            ASSERT_TRUE(outcome->ack) << c.name;
            EXPECT_EQ(outcome->ack->seq, c.seq) << c.name;
        }
        // Anything arriving later changes nothing.
        socket->push(answerFrame(u"ack"_s, id, QJsonObject{}));
        // Sent on the original socket even in the cases where the client has dropped it or no
        // longer exists; neither this nor the old time-out may settle the event a second time.
        socket->push(answerFrame(u"nack"_s, id, QJsonObject{{"code"_L1, u"X"_s}}));
        clock.advance(10'000);
        drainEvents();
        EXPECT_EQ(outcome->settled, 1) << c.name;
        client.reset();
        drainEvents();
    }
}

TEST_F(RealtimeClientTest, PublishingNeedsAReadyLineAndAWorkingSocket) {
    make();
    EXPECT_EQ(send()->errorName, u"RealtimeNotReadyError"); // idle
    client->connect();
    EXPECT_EQ(send()->errorName, u"RealtimeNotReadyError"); // connecting
    FakeRealtimeSocket *socket = sockets.last();
    socket->push(readyFrame({{"heartbeatIntervalMs"_L1, 10'000}}));
    // Silence of 20 s is over the 15 s limit. A stale line counts as not ready, so the event is
    // rejected on the spot and nothing is written to the socket.
    clock.advance(20'000);
    ASSERT_EQ(client->getStatus(), RealtimeStatus::Stale);
    const auto stale = send();
    EXPECT_EQ(stale->errorMessage, u"realtime not ready");
    EXPECT_TRUE(socket->sentOfType(u"event"_s).isEmpty());

    // The pong makes the line Ready again, so the next failure can only come from the socket's
    // refusal to send. It is reported immediately and not after the time-out.
    socket->push(QJsonObject{{"type"_L1, u"pong"_s}});
    socket->failSends = true;
    EXPECT_EQ(send()->errorName, u"RealtimeDisconnectedError");

    // A custom time-out applies to its own event only.
    socket->failSends = false;
    // Both are sent at the same moment; at 100 ms the first has run out while the second still has
    // its default time.
    const auto quick = send(u"game.channel.append"_s, {.timeoutMs = 100});
    const auto normal = send();
    clock.advance(100);
    drainEvents();
    EXPECT_EQ(quick->errorName, u"RealtimeTimeoutError");
    EXPECT_EQ(normal->settled, 0);
}

TEST_F(RealtimeClientTest, AReplacedSocketCannotTouchTheCurrentLine) {
    make();
    FakeRealtimeSocket *old = connectReady();
    // Replaces the socket although the line is Ready, unlike a plain connect() during an attempt,
    // which does nothing.
    client->connect({.force = true});
    FakeRealtimeSocket *current = sockets.last();
    ASSERT_NE(old, current);
    EXPECT_TRUE(old->closedByClient);
    current->push(readyFrame());
    const auto outcome = send();

    // The quoted id is the right one, so what must make the client ignore this answer is the
    // socket it came from.
    old->push(answerFrame(u"ack"_s, lastEventId(current), QJsonObject{}));
    QStringList outbox;
    Subscription onOutbox = record(u"im.outbox"_s, outbox);
    // Neither delivered to the handler nor acknowledged on the current socket, although the name
    // is one that is acknowledged on receipt.
    old->push(eventFrame(u"im.outbox"_s, QJsonObject{{"eventType"_L1, u"X"_s}}, u"m"_s));
    // Losing a socket that was already replaced must not fail the pending event, change the status
    // or schedule a reconnect.
    old->serverClose();
    drainEvents();
    EXPECT_EQ(outcome->settled, 0);
    EXPECT_TRUE(outbox.isEmpty());
    EXPECT_TRUE(current->sentOfType(u"ack"_s).isEmpty());
    EXPECT_EQ(client->getStatus(), RealtimeStatus::Ready);
    EXPECT_EQ(clock.activeTimerCount(), 3); // heartbeat, liveness, ack; no reconnect
}

TEST_F(RealtimeClientTest, CloseIsFinalUntilTheNextConnect) {
    make();
    FakeRealtimeSocket *socket = connectReady();
    QList<RealtimeStatus> heard;
    Subscription listener = client->onStatusChange([&](RealtimeStatus s) {
        EXPECT_EQ(statuses.last(), s); // the configured callback runs first
        heard << s;
    });
    client->close();
    EXPECT_EQ(client->getStatus(), RealtimeStatus::Closed);
    EXPECT_EQ(socket->closeCode, 1000);
    EXPECT_EQ(socket->closeReason, u"client closed");
    // Heartbeat and liveness checks are gone, and no reconnect is waiting.
    EXPECT_EQ(clock.activeTimerCount(), 0);
    socket->serverClose(); // detached: ignored
    // Twice the longest reconnect delay, so a leftover attempt would have shown itself.
    clock.advance(60'000);
    EXPECT_EQ(sockets.count(), 1);

    client->connect();
    EXPECT_EQ(sockets.count(), 2);
    // Removed before the line becomes ready, so the list ends at Connecting.
    listener.unsubscribe();
    sockets.last()->push(readyFrame());
    EXPECT_EQ(heard, (QList{RealtimeStatus::Closed, RealtimeStatus::Connecting}));
}
