// What the timeline reads and hears: the long demo history of every kind,
// windows around a message, managed images that become ready with a media
// change notice, the pushes of message changes, and losing access.
#include "server_test.h"
#include "ws_test_client.h"

#include <QtCore/QSet>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// The tests drive a running local service as one signed-in user and look at a single conversation,
// the one behind the "Ava & Dana" group card. SetUp signs in and finds that conversation's id, and
// path() and get() build each conversation read on it. Changes are made through server->dev()
// routes, then checked twice: in the frame pushed over a WebSocket and in a fresh HTTP read. A
// test that expects a push opens its socket with listen() before making the change, so the frame
// cannot be missed. eventData() unwraps such a frame, payload first and then data, and gives an
// empty object when either level is absent.
QJsonObject eventData(const QJsonObject &frame) {
    return frame.value(u"payload"_s).toObject().value(u"data"_s).toObject();
}

class TimelineTest : public DemoServerTest {
protected:
    // The base SetUp runs first because the sign-in below already uses `server`. A failed ASSERT
    // here makes gtest skip the test body, so tests can rely on a valid `ava` and `history`.
    void SetUp() override {
        DemoServerTest::SetUp();
        ava = server->signIn(u"ava@plix.test"_s);
        ASSERT_FALSE(ava.userNo.isEmpty());
        const auto cards = server->get(u"/api/spaces"_s, ava.accessToken).data().toArray();
        history = findByField(cards, u"group.title"_s, u"Ava & Dana"_s)
                      .value(u"group"_s).toObject().value(u"conversationId"_s).toString();
        ASSERT_FALSE(history.isEmpty());
    }
    // `rest` brings its own leading slash and may carry a query string, as in
    // "/messages?limit=100".
    QString path(const QString &rest) const { return u"/api/im/conversations/"_s + history + rest; }
    // Keeps only the reply's data object. The HTTP status is dropped, so a refused read shows up
    // as missing fields; a test that needs the status calls server->get() itself.
    QJsonObject get(const QString &rest) { return server->get(path(rest), ava.accessToken).data().toObject(); }
    // Pages forward with the last sequence number seen as the cursor: afterSeq=0 brings 1 to 100,
    // afterSeq=100 the next hundred, and so on until hasMore is false. A page that reports hasMore
    // must hold items, since the next cursor comes from the last one.
    QList<QJsonObject> allMessages() {
        QList<QJsonObject> out;
        qint64 after = 0;
        for (;;) {
            const auto page = get(u"/messages?limit=100&afterSeq="_s + QString::number(after));
            for (const auto &item : page.value(u"items"_s).toArray())
                out << item.toObject();
            if (!page.value(u"hasMore"_s).toBool())
                return out;
            after = out.last().value(u"conversationSeq"_s).toInteger();
        }
    }
    // Waiting for "ready" means the connection is set up before the caller triggers a change. The
    // checks are EXPECT because gtest's ASSERT macros only work in functions returning void. The
    // caller owns the socket, and the connection lasts as long as it does.
    std::unique_ptr<WsTestClient> listen() {
        auto socket = std::make_unique<WsTestClient>();
        EXPECT_TRUE(socket->open(server->wsUrl(), ava.accessToken));
        EXPECT_TRUE(socket->waitForType(u"ready"_s));
        return socket;
    }

    SignedInUser ava;
    QString history;
};

TEST_F(TimelineTest, TheDemoHistoryHoldsFiveThousandMessagesOfEveryKindInSequence) {
    const auto messages = allMessages();
    // The size is an ASSERT because the per-message checks below would add only noise if the
    // history were incomplete.
    ASSERT_EQ(messages.size(), 5000);
    QSet<QString> kinds;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QJsonObject &m = messages[i];
        // Sequence numbers start at 1 and have no gaps or repeats, so index 0 must hold 1 and
        // index 4999 must hold 5000.
        EXPECT_EQ(m.value(u"conversationSeq"_s).toInteger(), i + 1);
        QString kind = m.value(u"messageType"_s).toString();
        // Recalled and Markdown messages are told apart by displayStatus and by the payload's
        // format, not by messageType, so these two checks replace the plain type with a label of
        // their own.
        if (m.value(u"displayStatus"_s).toString() == u"RECALLED"_s)
            kind = u"RECALLED"_s;
        if (m.value(u"displayPayload"_s).toObject().value(u"format"_s).toString() == u"MARKDOWN"_s)
            kind = u"MARKDOWN"_s;
        kinds.insert(kind);
    }
    // Comparing whole sets fails on a missing kind as well as on an unexpected one.
    EXPECT_EQ(kinds, (QSet<QString>{u"TEXT"_s, u"MARKDOWN"_s, u"IMAGE"_s, u"VIDEO"_s, u"VOICE"_s, u"STICKER"_s,
                                    u"CARD"_s, u"RECALLED"_s, u"SYSTEM_EVENT"_s}));
    const auto participants = get(u"/participants"_s).value(u"participants"_s).toArray();
    EXPECT_FALSE(findByField(participants, u"participantType"_s, u"SYSTEM"_s).isEmpty());

    // The limit counts messages on each side of the anchor: 20 before, the anchor and 20 after
    // make 41, from 2480 to 2520.
    const auto around = get(u"/messages/around?aroundSeq=2500&limit=20"_s);
    const auto items = around.value(u"items"_s).toArray();
    ASSERT_EQ(items.size(), 41);
    EXPECT_EQ(items.first().toObject().value(u"conversationSeq"_s).toInteger(), 2480);
    EXPECT_EQ(items.last().toObject().value(u"conversationSeq"_s).toInteger(), 2520);
    // With a limit of 0 only the anchor itself remains, which makes this route a way to read one
    // message by its sequence number.
    const auto alone = get(u"/messages/around?aroundSeq=2500&limit=0"_s).value(u"items"_s).toArray();
    ASSERT_EQ(alone.size(), 1);
    EXPECT_EQ(alone.first().toObject().value(u"conversationSeq"_s).toInteger(), 2500);
}

TEST_F(TimelineTest, APendingImageBecomesReadyAndTheChangeIsAnnouncedWithoutTheMessage) {
    QString pending;
    for (const auto &m : allMessages()) {
        const auto image = m.value(u"displayPayload"_s).toObject().value(u"image"_s).toObject();
        if (image.value(u"state"_s).toString() == u"pending"_s) {
            pending = m.value(u"messageId"_s).toString();
            break;
        }
    }
    ASSERT_FALSE(pending.isEmpty());
    // Each call asks the service again, so the same lambda shows the state before and after the
    // change. The id is sent twice on purpose: the single item expected below shows that
    // duplicates are folded into one.
    const auto media = [&] {
        return server
            ->request("POST", path(u"/messages/media"_s), QJsonObject{{u"messageIds"_s, QJsonArray{pending, pending}}},
                      ava.accessToken)
            .data()
            .toObject()
            .value(u"items"_s)
            .toArray();
    };
    ASSERT_EQ(media().size(), 1);
    EXPECT_EQ(media().first().toObject().value(u"image"_s).toObject().value(u"state"_s).toString(), u"pending"_s);

    const auto socket = listen();
    ASSERT_EQ(server->dev("POST", u"/__dev/messages/"_s + pending + u"/media-ready"_s,
                          QJsonObject{{u"url"_s, u"http://127.0.0.1/i.png"_s}})
                  .code(),
              0);
    const auto pushed = socket->waitForEvent(u"im.outbox"_s);
    ASSERT_TRUE(pushed);
    const auto data = eventData(*pushed);
    EXPECT_EQ(data.value(u"eventType"_s).toString(), u"MESSAGE_EDITED"_s);
    // The push says only that the media changed and at which revision. The new state and URL have
    // to be fetched, which the second media() lookup below does.
    EXPECT_FALSE(data.value(u"payload"_s).toObject().contains(u"message"_s));
    EXPECT_EQ(data.value(u"payload"_s).toObject().value(u"mediaChanged"_s).toObject().value(u"mediaRevision"_s).toInt(),
              1);
    const auto ready = media().first().toObject().value(u"image"_s).toObject();
    EXPECT_EQ(ready.value(u"state"_s).toString(), u"ready"_s);
    EXPECT_EQ(ready.value(u"url"_s).toString(), u"http://127.0.0.1/i.png"_s);
}

TEST_F(TimelineTest, MessageChangesArePushedWithTheirNewVersions) {
    const auto dana = server->signIn(u"dana@plix.test"_s);
    // Dana writes the message, so Ava, who holds the socket, watches changes to someone else's
    // message.
    const auto posted = server->postMessage(history, dana.userNo, u"first draft"_s);
    const QString id = posted.value(u"messageId"_s).toString();
    const auto socket = listen();
    // One change made through a dev route and the push it must cause; carriesMessage says whether
    // the payload includes the message itself or leaves it out.
    struct Step {
        QString action;
        QJsonObject body;
        QString eventType;
        bool carriesMessage;
    };
    // The steps act on the same message in this order, and the final read depends on all of them.
    // The two edits share an event type and differ in whether the message comes along.
    const Step steps[] = {
        {u"edit"_s, {{u"text"_s, u"second draft"_s}}, u"MESSAGE_EDITED"_s, true},
        {u"edit-notice"_s, {{u"text"_s, u"third draft"_s}}, u"MESSAGE_EDITED"_s, false},
        {u"react"_s, {{u"reactions"_s, QJsonArray{QJsonObject{{u"reactionTypeId"_s, u"heart"_s}, {u"count"_s, 1}}}}},
         u"MESSAGE_REACTIONS_UPDATED"_s, true},
        {u"recall"_s, {}, u"MESSAGE_RECALLED"_s, true},
        {u"delete-for-me"_s, {{u"userNo"_s, ava.userNo}}, u"MESSAGE_DELETED"_s, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.action.toStdString());
        ASSERT_EQ(server->dev("POST", u"/__dev/messages/"_s + id + u"/"_s + step.action, step.body).code(), 0);
        // Frames of other types are passed over. A match and everything before it are consumed, so
        // the second MESSAGE_EDITED wait cannot be satisfied by the first edit's frame.
        const auto pushed = socket->waitFor([&](const QJsonObject &frame) {
            return frame.value(u"type"_s).toString() == u"event"_s
                && eventData(frame).value(u"eventType"_s).toString() == step.eventType;
        });
        ASSERT_TRUE(pushed);
        EXPECT_EQ(eventData(*pushed).value(u"payload"_s).toObject().contains(u"message"_s), step.carriesMessage);
    }
    // Reads the one message back with limit=0. The single react step is counted in
    // reactionVersion, apart from currentVersion.
    const auto after = get(u"/messages/around?limit=0&aroundSeq="_s
                           + QString::number(posted.value(u"conversationSeq"_s).toInteger()))
                           .value(u"items"_s).toArray().first().toObject();
    EXPECT_EQ(after.value(u"displayStatus"_s).toString(), u"RECALLED"_s);
    EXPECT_EQ(after.value(u"currentVersion"_s).toInteger(), 4);
    EXPECT_EQ(after.value(u"reactionVersion"_s).toInteger(), 1);

    // Only the arrival of an outbox event is checked here, not its event type.
    for (const QString &action : {u"participant-added"_s, u"participant-left"_s}) {
        ASSERT_EQ(server->dev("POST", u"/__dev/conversations/"_s + history + u"/"_s + action).code(), 0);
        EXPECT_TRUE(socket->waitForEvent(u"im.outbox"_s));
    }
}

TEST_F(TimelineTest, LosingAccessRefusesReadsWithTheIslandCodeAndDropsTheIsland) {
    ASSERT_EQ(server->dev("POST", u"/__dev/conversations/"_s + history + u"/revoke"_s,
                          QJsonObject{{u"userNo"_s, ava.userNo}})
                  .code(),
              0);
    // Goes through server->get() because both the HTTP status and the service's own code in the
    // body matter: 403 alone would not tell this refusal from another one.
    const auto refused = server->get(path(u"/messages"_s), ava.accessToken);
    EXPECT_EQ(refused.httpStatus, 403);
    EXPECT_EQ(refused.code(), 43101);
    // The conversation's card must also be gone from the list of spaces, the same list SetUp found
    // it in.
    const auto cards = server->get(u"/api/spaces"_s, ava.accessToken).data().toArray();
    EXPECT_TRUE(findByField(cards, u"group.title"_s, u"Ava & Dana"_s).isEmpty());
}

} // namespace
} // namespace plix::test
