// The AI companion's conversation and watermarks, its unavailable switch,
// the change signal only on lines that asked for it, and the scripted agent
// in the companion chat and in islands (reply started, activity runs, the
// reply or a skip in quiet mode), plus the island agent's settings.
#include "server_test.h"
#include "ws_test_client.h"

#include <QtCore/QUrlQuery>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Tests the companion chat and the island agents of a demo server. Set-up signs Ava in, registers
// an endpoint and shortens the agent's delay; the call helpers then add her token and the
// companion header to each request. Tests post messages, wait on a socket for signals or agent
// events, and read back the conversation to compare sequence numbers and watermarks. The helpers
// here unpack socket frames, whose event data sits under payload and data.
QJsonObject eventData(const QJsonObject &frame) {
    return frame.value(u"payload"_s).toObject().value(u"data"_s).toObject();
}

// Outbox frames share one event name and carry their real type inside the data, so both levels
// have to match.
bool isOutbox(const QJsonObject &frame, const QString &type) {
    return frame.value(u"payload"_s).toObject().value(u"event"_s).toString() == u"im.outbox"_s
           && eventData(frame).value(u"eventType"_s).toString() == type;
}

class CompanionTest : public DemoServerTest {
protected:
    SignedInUser ava;
    // Id of the registered device. Sending, acknowledging, reading and clearing must name it, and
    // an unknown one is refused.
    QString endpoint;

    void SetUp() override {
        DemoServerTest::SetUp();
        ava = server->signIn(u"ava@plix.test"_s);
        ASSERT_FALSE(ava.userNo.isEmpty());
        // Comes after the sign-in because call() sends Ava's access token.
        endpoint = call("POST", u"/api/im/endpoints/upsert"_s,
                        QJsonObject{{u"clientType"_s, u"WEB"_s},
                                    {u"installId"_s, u"app-1b4e28ba-2fa1-4d3b-a3f5-ef19b5a7633b"_s},
                                    {u"deviceFingerprint"_s, u"web-6.1"_s}})
                       .data()
                       .toObject()
                       .value(u"endpointId"_s)
                       .toString();
        ASSERT_FALSE(endpoint.isEmpty());
        // 60 ms keeps the tests quick, yet leaves the agent's answer as a separate step after the
        // user's own message.
        ASSERT_EQ(server->dev("POST", u"/__dev/companion"_s, QJsonObject{{u"delayMs"_s, 60}}).code(), 0);
    }

    // Adds the header without which the companion routes answer 400.
    DevResponse call(const QByteArray &method, const QString &path, const QJsonValue &body = QJsonObject()) {
        return server->request(method, path, body, ava.accessToken, {{"X-Plix-IM-Big-Octopus", "1"}});
    }
    // A GET gets an undefined body whatever the caller passes; the other methods default to an
    // empty object.
    DevResponse companion(const QByteArray &method, const QString &rest, const QJsonValue &body = QJsonObject()) {
        return call(method, u"/api/im/big-octopus"_s + rest, method == "GET" ? QJsonValue(QJsonValue::Undefined) : body);
    }
    // Fetching the conversation is a POST, and it is called repeatedly to get fresh counters.
    QJsonObject summary() { return companion("POST", u"/conversation"_s).data().toObject().value(u"conversation"_s).toObject(); }
    // The server's usual socket address asks for companion signals; removing that parameter gives
    // a line which did not ask.
    QUrl lineWithoutCompanion() const {
        QUrl url = server->wsUrl();
        QUrlQuery query(url);
        query.removeQueryItem(u"imBigOctopus"_s);
        url.setQuery(query);
        return url;
    }
};

TEST_F(CompanionTest, ConversationWatermarksAndTheAgentsAnswer) {
    // Sent directly through the server, because the call helpers would add the header.
    EXPECT_EQ(server->request("POST", u"/api/im/big-octopus/conversation"_s, QJsonObject(), ava.accessToken).httpStatus,
              400); // without the companion header

    QJsonObject s = summary();
    EXPECT_EQ(s.value(u"conversationType"_s).toString(), u"BIG_OCTOPUS"_s);
    // The greeting takes sequence number 1, so the user's first message gets 2 and the agent's
    // answer 3.
    EXPECT_EQ(s.value(u"highWatermark"_s).toInteger(), 1); // the greeting
    EXPECT_EQ(s.value(u"unreadCount"_s).toInteger(), 0); // the greeting starts read

    WsTestClient companionLine, plainLine;
    ASSERT_TRUE(companionLine.open(server->wsUrl(), ava.accessToken));
    ASSERT_TRUE(plainLine.open(lineWithoutCompanion(), ava.accessToken));
    // Both lines are ready before the message goes out, so silence on the plain one cannot be
    // blamed on connecting late.
    ASSERT_TRUE(companionLine.waitForType(u"ready"_s));
    ASSERT_TRUE(plainLine.waitForType(u"ready"_s));

    // The clientMessageId marks a retry. Sending this same object twice must give back the first
    // message, flagged as deduplicated, instead of storing another.
    const QJsonObject send{{u"clientMessageId"_s, u"c-1"_s}, {u"senderEndpointId"_s, endpoint}, {u"text"_s, u"hi"_s}};
    const DevResponse sent = companion("POST", u"/messages"_s, send);
    ASSERT_EQ(sent.code(), 0) << qPrintable(sent.message());
    const QJsonObject message = sent.data().toObject().value(u"message"_s).toObject();
    EXPECT_EQ(message.value(u"conversationSeq"_s).toInteger(), 2);
    EXPECT_EQ(message.value(u"clientMessageId"_s).toString(), u"c-1"_s);
    EXPECT_FALSE(sent.data().toObject().value(u"deduplicated"_s).toBool());
    const DevResponse again = companion("POST", u"/messages"_s, send);
    EXPECT_TRUE(again.data().toObject().value(u"deduplicated"_s).toBool());
    EXPECT_EQ(again.data().toObject().value(u"message"_s).toObject().value(u"messageId"_s), message.value(u"messageId"_s));

    // The change signal is the empty object, only on the line that asked for it.
    const auto changed = companionLine.waitForEvent(u"big_octopus.changed"_s);
    ASSERT_TRUE(changed);
    EXPECT_EQ(eventData(*changed), QJsonObject());
    // The agent answers after its delay.
    ASSERT_TRUE(companionLine.waitForEvent(u"big_octopus.changed"_s));
    // The signal carries no content, so the client has to read the messages itself. Asking after 2
    // skips the greeting and the question, leaving the answer with number 3, which is also where
    // the next page would start.
    const QJsonObject page = companion("GET", u"/messages?afterSeq=2&limit=50"_s).data().toObject();
    const QJsonArray items = page.value(u"items"_s).toArray();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().toObject().value(u"senderParticipantId"_s).toString(), u"big-octopus-agent"_s);
    EXPECT_TRUE(items.first().toObject().value(u"notificationEligible"_s).toBool());
    EXPECT_EQ(page.value(u"nextAfterSeq"_s).toInteger(), 3);
    // Checked after both changes have reached the other line, with 300 ms more for a stray signal
    // to arrive.
    EXPECT_FALSE(plainLine.waitForEvent(u"big_octopus.changed"_s, 300));

    // Watermarks only grow.
    EXPECT_EQ(companion("POST", u"/ack"_s, QJsonObject{{u"endpointId"_s, endpoint}, {u"ackedSeq"_s, 3}})
                  .data().toObject().value(u"ackedSeq"_s).toInteger(), 3);
    // A late acknowledgement of 1 is accepted, but the answer still says 3, so reports arriving
    // out of order cannot move the mark back.
    EXPECT_EQ(companion("POST", u"/ack"_s, QJsonObject{{u"endpointId"_s, endpoint}, {u"ackedSeq"_s, 1}})
                  .data().toObject().value(u"ackedSeq"_s).toInteger(), 3);
    EXPECT_EQ(companion("POST", u"/read"_s, QJsonObject{{u"endpointId"_s, endpoint}, {u"readSeq"_s, 3}})
                  .data().toObject().value(u"lastReadSeq"_s).toInteger(), 3);
    EXPECT_EQ(summary().value(u"unreadCount"_s).toInteger(), 0);

    const DevResponse cleared = companion("POST", u"/clear-for-me"_s, QJsonObject{{u"operatorEndpointId"_s, endpoint}});
    // The clear mark is 3, the newest message, and the list is empty afterwards, so the mark
    // itself is included in what is cleared.
    EXPECT_EQ(cleared.data().toObject().value(u"clearedBeforeSeq"_s).toInteger(), 3);
    EXPECT_TRUE(companion("GET", u"/messages?limit=50"_s).data().toObject().value(u"items"_s).toArray().isEmpty());

    // A device the service does not know is refused in words the client recognises.
    const DevResponse unknown = companion("POST", u"/read"_s, QJsonObject{{u"endpointId"_s, u"ep-x"_s}, {u"readSeq"_s, 3}});
    EXPECT_EQ(unknown.httpStatus, 400);
    // The wording is part of the contract: the client looks for this word, so rephrasing the
    // server's message could break it.
    EXPECT_TRUE(unknown.message().contains(u"endpoint"_s, Qt::CaseInsensitive));

    // Mute with versions.
    EXPECT_EQ(companion("PUT", u"/notification-settings"_s, QJsonObject{{u"level"_s, u"NONE"_s}, {u"expectedVersion"_s, 1}})
                  .data().toObject().value(u"notificationSettings"_s).toObject().value(u"version"_s).toInteger(), 2);
    // The change above raised the version from 1 to 2. This one still expects 1, so it is refused
    // with 409 instead of overwriting the newer setting.
    EXPECT_EQ(companion("PUT", u"/notification-settings"_s, QJsonObject{{u"level"_s, u"ALL"_s}, {u"expectedVersion"_s, 1}})
                  .httpStatus, 409);
}

TEST_F(CompanionTest, TheUnavailableSwitch) {
    // Both statuses are tried because the switch takes the status to answer with; it must apply to
    // the conversation and to its messages.
    for (const int status : {403, 404}) {
        ASSERT_EQ(server->dev("POST", u"/__dev/companion"_s, QJsonObject{{u"userNo"_s, ava.userNo}, {u"unavailable"_s, status}})
                      .code(), 0);
        EXPECT_EQ(companion("POST", u"/conversation"_s).httpStatus, status);
        EXPECT_EQ(companion("GET", u"/messages"_s).httpStatus, status);
    }
    // A null value ends the outage for this user.
    server->dev("POST", u"/__dev/companion"_s, QJsonObject{{u"userNo"_s, ava.userNo}, {u"unavailable"_s, QJsonValue()}});
    EXPECT_EQ(companion("POST", u"/conversation"_s).code(), 0);
}

// The hook that makes the companion write first: an unread message on the
// user's conversation, announced on the companion line.
TEST_F(CompanionTest, TheCompanionWritesThroughTheDevHook) {
    WsTestClient line;
    ASSERT_TRUE(line.open(server->wsUrl(), ava.accessToken));
    ASSERT_TRUE(line.waitForType(u"ready"_s));
    // eligible is what the request carries, undefined meaning that the field is left out; expected
    // is what the stored message must say.
    struct Case {
        const char *name;
        QJsonValue eligible;
        bool expected;
    };
    const QList<Case> cases = {{"eligible by default", QJsonValue(QJsonValue::Undefined), true},
                               {"not eligible", false, false}};
    for (const Case &c : cases) {
        // Read anew in each round, since the previous one added a message: starting from the
        // greeting, the rounds go from 1 to 2 and from 2 to 3.
        const qint64 before = summary().value(u"highWatermark"_s).toInteger();
        QJsonObject body{{u"userNo"_s, ava.userNo}, {u"text"_s, u"The tide is turning"_s}};
        // Leaving the key out, rather than sending a value, is what puts the server's default to
        // the test.
        if (!c.eligible.isUndefined())
            body.insert(u"notificationEligible"_s, c.eligible);
        const DevResponse added = server->dev("POST", u"/__dev/companion/messages"_s, body);
        ASSERT_EQ(added.code(), 0) << c.name << qPrintable(added.message());
        const QJsonObject message = added.data().toObject().value(u"message"_s).toObject();
        EXPECT_EQ(message.value(u"conversationSeq"_s).toInteger(), before + 1) << c.name;
        EXPECT_EQ(message.value(u"senderParticipantId"_s).toString(), u"big-octopus-agent"_s) << c.name;
        EXPECT_EQ(message.value(u"notificationEligible"_s).toBool(), c.expected) << c.name;
        EXPECT_TRUE(line.waitForEvent(u"big_octopus.changed"_s)) << c.name;
        const QJsonObject s = summary();
        EXPECT_EQ(s.value(u"highWatermark"_s).toInteger(), before + 1) << c.name;
        // A lower bound, because nothing is marked as read between the rounds and the count
        // carries over.
        EXPECT_GE(s.value(u"unreadCount"_s).toInteger(), 1) << c.name;
    }
    // Without a text there is nothing to write, so the hook refuses the request.
    EXPECT_EQ(server->dev("POST", u"/__dev/companion/messages"_s, QJsonObject{{u"userNo"_s, ava.userNo}}).httpStatus, 400);
}

TEST_F(CompanionTest, IslandAgentsAnnounceWorkAndAnswerOrSkip) {
    const QJsonArray cards = server->get(u"/api/spaces"_s, ava.accessToken).data().toArray();
    const QJsonObject avaBen = findByField(cards, u"group.title"_s, u"Ava & Ben"_s);
    const QString spaceNo = avaBen.value(u"spaceNo"_s).toString();
    const QString group = avaBen.value(u"group"_s).toObject().value(u"conversationId"_s).toString();
    // An island has two conversations with the agent in them: the group, where quiet mode applies
    // below, and this direct one.
    const QString direct = avaBen.value(u"directAi"_s).toObject().value(u"conversationId"_s).toString();
    WsTestClient line;
    ASSERT_TRUE(line.open(server->wsUrl(), ava.accessToken));
    ASSERT_TRUE(line.waitForType(u"ready"_s));

    const QJsonObject query = server->postMessage(direct, ava.userNo, u"What's for dinner?"_s);
    const QString queryId = query.value(u"messageId"_s).toString();
    const auto started = line.waitFor([&](const QJsonObject &f) { return isOutbox(f, u"AGENT_REPLY_STARTED"_s); });
    ASSERT_TRUE(started);
    // The started event names the message being answered, which lets a client attach the progress
    // to the right question.
    EXPECT_EQ(eventData(*started).value(u"payload"_s).toObject().value(u"queryImMessageId"_s).toString(), queryId);
    // Activity arrives as an event of its own and not inside an outbox frame, hence the different
    // wait.
    const auto run = line.waitForEvent(u"AGENT_ACTIVITY_UPDATED"_s);
    ASSERT_TRUE(run);
    EXPECT_EQ(eventData(*run).value(u"kind"_s).toString(), u"start"_s);
    EXPECT_EQ(eventData(*run).value(u"sequence"_s).toInteger(), 1);
    const auto reply = line.waitFor([&](const QJsonObject &f) { return isOutbox(f, u"MESSAGE_ACCEPTED"_s); });
    ASSERT_TRUE(reply);
    // A number above the question's shows that the accepted message is the answer and not the
    // question itself.
    EXPECT_GT(eventData(*reply).value(u"payload"_s).toObject().value(u"message"_s).toObject()
                  .value(u"conversationSeq"_s).toInteger(),
              query.value(u"conversationSeq"_s).toInteger());

    // Quiet mode: the group agent answers only when mentioned.
    ASSERT_EQ(call("PUT", u"/api/spaces/"_s + spaceNo + u"/agent/reply-mode"_s,
                   QJsonObject{{u"replyMode"_s, u"MENTION_ONLY"_s}}).code(), 0);
    // No mention, so the agent reports a skip; a client that was told nothing could not tell
    // silence from a slow answer.
    server->postMessage(group, ava.userNo, u"Just chatting"_s);
    ASSERT_TRUE(line.waitFor([&](const QJsonObject &f) { return isOutbox(f, u"ASSISTANT_REPLY_SKIPPED"_s); }));
    // Mentioning the agent by name makes it start a reply although quiet mode is still on.
    server->postMessage(group, ava.userNo, u"@Mochi any plans?"_s);
    ASSERT_TRUE(line.waitFor([&](const QJsonObject &f) { return isOutbox(f, u"AGENT_REPLY_STARTED"_s); }));
    EXPECT_EQ(call("PUT", u"/api/spaces/"_s + spaceNo + u"/agent/reply-mode"_s,
                   QJsonObject{{u"replyMode"_s, u"LOUD"_s}}).httpStatus, 400);
}

TEST_F(CompanionTest, IslandAgentSettings) {
    const QJsonArray cards = server->get(u"/api/spaces"_s, ava.accessToken).data().toArray();
    const QJsonObject avaBen = findByField(cards, u"group.title"_s, u"Ava & Ben"_s);
    const QString base = u"/api/spaces/"_s + avaBen.value(u"spaceNo"_s).toString();
    const QJsonObject personas = call("GET", base + u"/agent/personas"_s, QJsonValue(QJsonValue::Undefined)).data().toObject();
    EXPECT_EQ(personas.value(u"current"_s).toObject().value(u"code"_s).toString(), u"cheerful"_s);
    EXPECT_GE(personas.value(u"options"_s).toArray().size(), 2);
    // The change goes through although "x" is no conversation of this island; the island is taken
    // from the path.
    const QJsonObject changed = call("PUT", base + u"/agent/persona"_s,
                                     QJsonObject{{u"conversationId"_s, u"x"_s}, {u"persona"_s, u"calm"_s}}).data().toObject();
    EXPECT_EQ(changed.value(u"current"_s).toObject().value(u"code"_s).toString(), u"calm"_s);
    EXPECT_TRUE(changed.value(u"changed"_s).toBool());
    // The island already has a direct chat, so asking for one returns the existing id instead of
    // opening a second.
    EXPECT_EQ(call("POST", base + u"/direct-ai"_s).data().toObject().value(u"conversationId"_s).toString(),
              avaBen.value(u"directAi"_s).toObject().value(u"conversationId"_s).toString());
    EXPECT_EQ(call("PUT", base + u"/agent"_s, QJsonObject{{u"name"_s, u"Inky"_s}, {u"avatar"_s, QJsonValue()}}).code(), 0);
    const QJsonArray after = server->get(u"/api/spaces"_s, ava.accessToken).data().toArray();
    // Looks the island up by its new agent name and compares the number, which proves that the
    // rename reached the list and the right island.
    EXPECT_EQ(findByField(after, u"agent.name"_s, u"Inky"_s).value(u"spaceNo"_s), avaBen.value(u"spaceNo"_s));
    EXPECT_EQ(call("GET", u"/api/spaces/nope/agent/personas"_s, QJsonValue(QJsonValue::Undefined)).httpStatus, 404);
}

} // namespace
} // namespace plix::test
