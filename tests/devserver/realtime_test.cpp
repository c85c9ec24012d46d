// The realtime endpoint: opening, heartbeat, pushed events, acks, presence.
#include "server_test.h"
#include "ws_test_client.h"

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Runs the realtime tests against the demo server with a fixed heartbeat, and adds a lookup from
// an island's title to its conversation id. The tests sign users in over HTTP, open sockets with
// their access tokens, trigger something through the API or the /__dev routes, and then wait for
// the frames it causes.
class RealtimeTest : public DemoServerTest {
protected:
    // Starts from the demo options and changes the heartbeat alone, so the demo accounts and
    // islands stay as the base set them up. The 4000 set here is the value the ready frame must
    // announce.
    DevServerOptions options() const override {
        auto demo = DemoServerTest::options();
        demo.heartbeatMs = 4000;
        return demo;
    }

    // Finds the card by the dotted path group.title and reads the conversation id inside its
    // group. A key missing along the way ends as an empty string, not as an error.
    QString groupOf(const SignedInUser &user, const QString &title) {
        const auto spaces = server->get(u"/api/spaces"_s, user.accessToken).data().toArray();
        return findByField(spaces, u"group.title"_s, title).value(u"group"_s).toObject().value(u"conversationId"_s).toString();
    }
};

// Unwraps payload.data, where the frames keep their own fields. If either level is missing or not
// an object the result is an empty object, so later reads give 0 or an empty string and the
// expectation fails without a crash.
QJsonObject dataOf(const QJsonObject &frame) {
    return frame.value(u"payload"_s).toObject().value(u"data"_s).toObject();
}

TEST_F(RealtimeTest, ReadyCarriesHeartbeatAndEveryPingGetsAPong) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    WsTestClient socket;
    ASSERT_TRUE(socket.open(server->wsUrl(), ava.accessToken));
    // Of the subprotocols offered while opening, the server must pick the version name, not the
    // bearer entry that carries the token.
    EXPECT_EQ(socket.subprotocol(), u"mirelo.im.v1"_s);
    const auto ready = socket.waitForType(u"ready"_s);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->value(u"payload"_s).toObject().value(u"event"_s).toString(), u"ready"_s);
    EXPECT_EQ(dataOf(*ready).value(u"heartbeatIntervalMs"_s).toInt(), 4000);
    EXPECT_EQ(dataOf(*ready).value(u"userId"_s).toString(), ava.userNo);

    // Pings go in lockstep: the pong is awaited before the next ping is sent, so its sequence can
    // be compared with the ping just made. The sequence travels as a string, "1" to "3", and must
    // come back as one.
    for (int sequence = 1; sequence <= 3; ++sequence) {
        socket.send(QJsonObject{{u"version"_s, 1},
                                {u"type"_s, u"ping"_s},
                                {u"msgId"_s, u"web-"_s + QString::number(sequence)},
                                {u"payload"_s, QJsonObject{{u"event"_s, u"ping"_s},
                                                           {u"data"_s, QJsonObject{{u"sequence"_s, QString::number(sequence)},
                                                                                   {u"appState"_s, u"fg"_s}}}}}});
        const auto pong = socket.waitForType(u"pong"_s);
        ASSERT_TRUE(pong);
        EXPECT_EQ(pong->value(u"payload"_s).toObject().value(u"event"_s).toString(), u"pong"_s);
        EXPECT_EQ(dataOf(*pong).value(u"sequence"_s).toString(), QString::number(sequence));
    }
}

TEST_F(RealtimeTest, OpeningWithoutAValidTokenFails) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    // Opening needs both the version name and a valid bearer token. The offers leave out the
    // token, then spoil it, then give a good token without the version name.
    const std::vector<QStringList> offers{
        {u"mirelo.im.v1"_s},
        {u"mirelo.im.v1"_s, u"bearer.not-a-token"_s},
        {u"bearer."_s + ava.accessToken},
    };
    for (const auto &protocols : offers) {
        WsTestClient socket;
        EXPECT_FALSE(socket.openWithProtocols(server->wsUrl(), protocols)) << protocols.join(u',').toStdString();
    }
}

TEST_F(RealtimeTest, DevPushReachesEverySocketOfThatUserOnly) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    const auto ben = server->signIn(u"ben@plix.test"_s);
    WsTestClient avaDesktop, avaWeb, benSocket;
    ASSERT_TRUE(avaDesktop.open(server->wsUrl(u"desktop"_s), ava.accessToken));
    ASSERT_TRUE(avaWeb.open(server->wsUrl(u"web"_s), ava.accessToken));
    ASSERT_TRUE(benSocket.open(server->wsUrl(), ben.accessToken));
    // Waiting for ready on all three sockets before pushing means none is still being opened when
    // the server counts its deliveries.
    for (auto *socket : {&avaDesktop, &avaWeb, &benSocket})
        ASSERT_TRUE(socket->waitForType(u"ready"_s));

    const auto pushed = server->dev("POST", u"/__dev/push"_s,
                                    QJsonObject{{u"userNo"_s, ava.userNo},
                                                {u"event"_s, u"reminder.updated"_s},
                                                {u"data"_s, QJsonObject{{u"conversationId"_s, u"c1"_s}}}});
    // The count is per socket, not per user: Ava has a desktop and a web socket, which makes 2,
    // and Ben's is left out.
    EXPECT_EQ(pushed.data().toObject().value(u"delivered"_s).toInt(), 2);
    for (auto *socket : {&avaDesktop, &avaWeb}) {
        const auto event = socket->waitForEvent(u"reminder.updated"_s);
        ASSERT_TRUE(event);
        EXPECT_EQ(dataOf(*event).value(u"conversationId"_s).toString(), u"c1"_s);
    }
    // Ben is checked last, once both of Ava's sockets have the event, so the push has surely gone
    // out by then. Proving that nothing comes costs the full wait, hence the short 300 ms.
    EXPECT_FALSE(benSocket.waitForEvent(u"reminder.updated"_s, 300));
}

TEST_F(RealtimeTest, PostedMessageGoesToEveryParticipantAndAcksAreCounted) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    const auto ben = server->signIn(u"ben@plix.test"_s);
    const QString conversationId = groupOf(ava, u"Ava & Ben"_s);
    WsTestClient avaSocket, benSocket;
    ASSERT_TRUE(avaSocket.open(server->wsUrl(), ava.accessToken));
    ASSERT_TRUE(benSocket.open(server->wsUrl(), ben.accessToken));
    ASSERT_TRUE(avaSocket.waitForType(u"ready"_s));
    ASSERT_TRUE(benSocket.waitForType(u"ready"_s));

    const auto posted = server->dev("POST", u"/__dev/messages"_s,
                                    QJsonObject{{u"conversationId"_s, conversationId},
                                                {u"senderUserNo"_s, ben.userNo},
                                                {u"text"_s, u"On my way"_s}});
    ASSERT_EQ(posted.code(), 0);
    // Ben is the sender and still gets the event on his own socket, with the same message id that
    // the post answered.
    for (auto *socket : {&avaSocket, &benSocket}) {
        const auto event = socket->waitForEvent(u"im.outbox"_s);
        ASSERT_TRUE(event);
        const auto data = dataOf(*event);
        EXPECT_EQ(data.value(u"eventType"_s).toString(), u"MESSAGE_ACCEPTED"_s);
        EXPECT_EQ(data.value(u"conversationId"_s).toString(), conversationId);
        const auto message = data.value(u"payload"_s).toObject().value(u"message"_s).toObject();
        EXPECT_EQ(message.value(u"messageId"_s), posted.data().toObject().value(u"messageId"_s));
        EXPECT_EQ(message.value(u"displayPayload"_s).toObject().value(u"text"_s).toString(), u"On my way"_s);
        EXPECT_FALSE(event->value(u"msgId"_s).toString().isEmpty());
        // Ava alone acks, so that the two counters can be told apart afterwards. The messageId
        // inside the ack is the msgId of the received frame, not the id of the chat message it
        // carries.
        if (socket == &avaSocket) {
            socket->send(QJsonObject{{u"version"_s, 1},
                                     {u"type"_s, u"ack"_s},
                                     {u"msgId"_s, u"web-ack-1"_s},
                                     {u"payload"_s, QJsonObject{{u"data"_s, QJsonObject{{u"messageId"_s, event->value(u"msgId"_s)}}}}}});
        }
    }
    // An ack gets no answer to wait for, so the server's counters are polled until Ava's one event
    // has moved from unacked to acked.
    const bool acked = waitUntil([&] {
        const auto items = server->dev("GET", u"/__dev/sockets"_s).data().toObject().value(u"items"_s).toArray();
        const auto avaEntry = findByField(items, u"userNo"_s, ava.userNo);
        return avaEntry.value(u"acked"_s).toInt() == 1 && avaEntry.value(u"unacked"_s).toInt() == 0;
    });
    EXPECT_TRUE(acked);
    const auto items = server->dev("GET", u"/__dev/sockets"_s).data().toObject().value(u"items"_s).toArray();
    // Ben received the same event and sent no ack, so one stays open. His ready frame was not
    // acked either, which means that frame is not part of the count.
    EXPECT_EQ(findByField(items, u"userNo"_s, ben.userNo).value(u"unacked"_s).toInt(), 1);
}

TEST_F(RealtimeTest, DesktopPresenceFollowsConnectedClientTypes) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    // Asks the server again on each call, so the checks below see the state at that moment.
    const auto presence = [&] { return server->get(u"/api/me/desktop-presence"_s, ava.accessToken).data().toObject(); };
    EXPECT_FALSE(presence().value(u"online"_s).toBool());

    WsTestClient phone, desktop;
    ASSERT_TRUE(phone.open(server->wsUrl(u"ios"_s), ava.accessToken));
    ASSERT_TRUE(phone.waitForType(u"ready"_s));
    // A connected phone does not make the desktop count as online; the client type given in the
    // socket address decides.
    EXPECT_FALSE(presence().value(u"online"_s).toBool());
    ASSERT_TRUE(desktop.open(server->wsUrl(u"desktop"_s), ava.accessToken));
    // The phone hears of the change, and waiting for that event before asking again makes sure the
    // server has taken note of the desktop.
    ASSERT_TRUE(phone.waitForEvent(u"desktop.presence.updated"_s));
    EXPECT_TRUE(presence().value(u"online"_s).toBool());
    EXPECT_EQ(presence().value(u"clientTypes"_s).toArray(), QJsonArray{u"desktop"_s});

    // Closing by user number takes both of Ava's sockets, phone and desktop, hence 2.
    ASSERT_EQ(server->dev("POST", u"/__dev/sockets/close"_s, QJsonObject{{u"userNo"_s, ava.userNo}})
                  .data().toObject().value(u"closed"_s).toInt(),
              2);
    EXPECT_TRUE(desktop.waitForClose());
    EXPECT_TRUE(phone.waitForClose());
    // Polled, since a client may see its socket close before the server has updated the presence.
    EXPECT_TRUE(waitUntil([&] { return !presence().value(u"online"_s).toBool(); }));
}

TEST_F(RealtimeTest, LogoutClosesThatSessionsSocket) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    WsTestClient socket;
    ASSERT_TRUE(socket.open(server->wsUrl(), ava.accessToken));
    ASSERT_TRUE(socket.waitForType(u"ready"_s));
    // Logs out with the same access token that opened the socket, which ties the socket to the
    // session being ended.
    ASSERT_EQ(server->request("POST", u"/api/auth/logout"_s, QJsonValue(QJsonValue::Undefined), ava.accessToken).code(), 0);
    EXPECT_TRUE(socket.waitForClose());
}

TEST_F(RealtimeTest, PublishedEventsAreNackedAndGarbageIsIgnored) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    WsTestClient socket;
    ASSERT_TRUE(socket.open(server->wsUrl(), ava.accessToken));
    ASSERT_TRUE(socket.waitForType(u"ready"_s));
    // A frame whose type is a number and which has no version must not end the connection. It is
    // sent first, so the nack for web-9 also shows that the server went on reading after it.
    socket.send(QJsonObject{{u"type"_s, 5}});
    socket.send(QJsonObject{{u"version"_s, 1},
                            {u"type"_s, u"event"_s},
                            {u"msgId"_s, u"web-9"_s},
                            {u"payload"_s, QJsonObject{{u"event"_s, u"unknown.thing"_s}, {u"data"_s, 1}}}});
    const auto nack = socket.waitForType(u"nack"_s);
    ASSERT_TRUE(nack);
    // The nack names the msgId of the refused frame in ackId, at the top level of the frame and
    // not inside its payload.
    EXPECT_EQ(nack->value(u"ackId"_s).toString(), u"web-9"_s);
    EXPECT_FALSE(dataOf(*nack).value(u"code"_s).toString().isEmpty());
    EXPECT_TRUE(socket.isOpen());
}

// Has its own fixture because the heartbeat is an option of the server, not of a socket. One
// second keeps the wait for a timeout short.
class ShortHeartbeatTest : public ServerTest {
protected:
    DevServerOptions options() const override {
        DevServerOptions fast;
        fast.heartbeatMs = 1000;
        return fast;
    }
};

TEST_F(ShortHeartbeatTest, ASilentSocketIsClosedAfterMissedHeartbeats) {
    const auto user = server->signIn(u"quiet@example.com"_s);
    WsTestClient socket;
    ASSERT_TRUE(socket.open(server->wsUrl(), user.accessToken));
    const auto ready = socket.waitForType(u"ready"_s);
    ASSERT_TRUE(ready);
    // The timeout announced is three intervals: 3 × 1000 ms.
    EXPECT_EQ(dataOf(*ready).value(u"heartbeatTimeoutMs"_s).toInt(), 3000);
    // The test sends no ping after opening, so the close should come after about 3 seconds; 8
    // leave room for a slow machine.
    EXPECT_TRUE(socket.waitForClose(8000));
}

} // namespace
} // namespace plix::test
