// Sending, unsending and deleting for oneself: one stored message per client
// message id, the checks of sender, endpoint and island, and the pushes.
#include "server_test.h"
#include "ws_test_client.h"

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Signs Ava in, finds two islands that follow different rules and registers an endpoint for her,
// since a message must name a sender and an endpoint that are hers. The helpers then build a valid
// text message, which the tests send as it is or spoil in one place.
class SendTest : public DemoServerTest {
protected:
    SignedInUser ava;
    // Used where the general rules apply: without a capability list, images are accepted and a
    // text that is too long gets the plain code 400.
    QString benGroup;  // an island that lists no capabilities
    // Used where the island's own list decides, with refusals in codes of their own such as 43101
    // and 43102.
    QString chenGroup; // a listed island: text, quote, stickers, recall; no images
    // Id the server gave when the endpoint was registered. It goes out as senderEndpointId when
    // sending and as operatorEndpointId when unsending or deleting.
    QString endpoint;

    // The order matters: the base sets up the server used on the next line, and registering the
    // endpoint goes through post(), which needs Ava's token.
    void SetUp() override {
        DemoServerTest::SetUp();
        ava = server->signIn(u"ava@plix.test"_s);
        const QJsonArray cards = server->get(u"/api/spaces"_s, ava.accessToken).data().toArray();
        benGroup = findByField(cards, u"group.title"_s, u"Ava & Ben"_s).value(u"group"_s)[u"conversationId"_s].toString();
        chenGroup =
            findByField(cards, u"group.title"_s, u"Ava & Chen"_s).value(u"group"_s)[u"conversationId"_s].toString();
        // A title that is not found gives an empty id. Stopping here keeps the test body from
        // running, where the same mistake would show up as a confusing refusal.
        ASSERT_FALSE(benGroup.isEmpty());
        ASSERT_FALSE(chenGroup.isEmpty());
        endpoint = post(u"/api/im/endpoints/upsert"_s, QJsonObject{{u"clientType"_s, u"WEB"_s}, {u"installId"_s, u"app-1"_s}})
                       .data()[u"endpointId"_s]
                       .toString();
        ASSERT_FALSE(endpoint.isEmpty());
    }

    // Acts as Ava in every call, so a test about other people's rights changes the body and not
    // the token.
    DevResponse post(const QString &path, const QJsonValue &body) {
        return server->request("POST", path, body, ava.accessToken);
    }
    // The participant id belongs to one conversation, so Ava has a different one to look up for
    // each group. It is fetched on every call.
    QString mine(const QString &conversationId) {
        return server->get(u"/api/im/conversations/"_s + conversationId + u"/participants"_s, ava.accessToken)
            .data()[u"myParticipantId"_s]
            .toString();
    }
    // Builds a complete body that the server accepts. The client message id is what repeats are
    // recognised by, so a test that wants a new message must pass a new one. Each call also makes
    // a request, through mine().
    QJsonObject text(const QString &conversationId, const QString &clientMessageId, const QString &body) {
        return {{u"conversationId"_s, conversationId},
                {u"senderParticipantId"_s, mine(conversationId)},
                {u"senderEndpointId"_s, endpoint},
                {u"clientMessageId"_s, clientMessageId},
                {u"messageType"_s, u"TEXT"_s},
                {u"payloadSchema"_s, u"text.v1"_s},
                {u"payload"_s, QJsonObject{{u"text"_s, body}}}};
    }
    // Returns the texts of one page of up to 100 messages, in the order the server lists them. A
    // message without text, such as an image or an unsent one, adds an empty string, so the size
    // still counts messages.
    QStringList storedTexts(const QString &conversationId) {
        QStringList out;
        const auto page = server->get(u"/api/im/conversations/"_s + conversationId + u"/messages?limit=100"_s,
                                      ava.accessToken);
        for (const QJsonValue &item : page.data()[u"items"_s].toArray())
            out << item[u"displayPayload"_s][u"text"_s].toString();
        return out;
    }
};

TEST_F(SendTest, EachClientMessageIdIsStoredOnceAndBatchesAnswerInRequestOrder) {
    WsTestClient listener;
    // Opened before the first send, or the announcement of id-1 would be missed.
    ASSERT_TRUE(listener.open(server->wsUrl(), ava.accessToken));
    const DevResponse first = post(u"/api/im/messages/send"_s, text(benGroup, u"id-1"_s, u"one"_s));
    ASSERT_EQ(first.code(), 0) << first.message().toStdString();
    EXPECT_FALSE(first.data()[u"deduplicated"_s].toBool());
    // The same id again answers with the message already stored and marks it, rather than failing
    // or storing a second one.
    const DevResponse again = post(u"/api/im/messages/send"_s, text(benGroup, u"id-1"_s, u"one"_s));
    EXPECT_TRUE(again.data()[u"deduplicated"_s].toBool());
    EXPECT_EQ(again.data()[u"messageId"_s], first.data()[u"messageId"_s]);

    // The repeated id-1 stands between two new ids on purpose. The answer keeps the places of the
    // request, id-2, id-1, id-3, while storage keeps the order of first arrival: one, two, three.
    const DevResponse batch = post(u"/api/im/messages/sendBatch"_s,
                                   QJsonObject{{u"messages"_s, QJsonArray{text(benGroup, u"id-2"_s, u"two"_s),
                                                                         text(benGroup, u"id-1"_s, u"one"_s),
                                                                         text(benGroup, u"id-3"_s, u"three"_s)}}});
    ASSERT_EQ(batch.code(), 0) << batch.message().toStdString();
    QStringList ids;
    for (const QJsonValue &record : batch.data().toArray())
        ids << record[u"clientMessageId"_s].toString();
    EXPECT_EQ(ids, (QStringList{u"id-2"_s, u"id-1"_s, u"id-3"_s}));
    EXPECT_TRUE(batch.data()[1][u"deduplicated"_s].toBool());
    // The conversation already holds demo messages, so only its end is compared: with 10 stored
    // texts, mid(7) gives the last three.
    EXPECT_EQ(storedTexts(benGroup).mid(storedTexts(benGroup).size() - 3), (QStringList{u"one"_s, u"two"_s, u"three"_s}));

    // One announcement per stored message, none for repeats (the island's
    // agent answers on its own, without a client message id).
    QStringList announced;
    // Reads on until a whole second passes without another outbox event, so an announcement too
    // many would be caught as well as a missing one.
    while (auto frame = listener.waitForEvent(u"im.outbox"_s, 1000)) {
        // There are two payloads on this path: the outer one belongs to the frame, the inner one
        // to the outbox event, and the message sits in the inner one.
        const QString id =
            frame->value(u"payload"_s)[u"data"_s][u"payload"_s][u"message"_s][u"clientMessageId"_s].toString();
        if (!id.isEmpty())
            announced << id;
    }
    EXPECT_EQ(announced, (QStringList{u"id-1"_s, u"id-2"_s, u"id-3"_s}));
}

TEST_F(SendTest, AnImageFromStorageIsPendingUntilProcessedThenReadyWithAMediaChange) {
    WsTestClient listener;
    ASSERT_TRUE(listener.open(server->wsUrl(), ava.accessToken));
    const QJsonObject uploaded{{u"url"_s, u"http://127.0.0.1:1/o/im/photo.jpg"_s},
                               {u"objectKey"_s, u"im/photo.jpg"_s},
                               {u"width"_s, 300},
                               {u"height"_s, 200}};
    // Takes the sender, endpoint and conversation from a text message and then replaces its type,
    // schema and payload. insert() overwrites a key that exists, so nothing of the text remains.
    QJsonObject image = text(benGroup, u"img-1"_s, {});
    image.insert(u"messageType"_s, u"IMAGE"_s);
    image.insert(u"payloadSchema"_s, u"image.v1"_s);
    image.insert(u"payload"_s, QJsonObject{{u"image"_s, uploaded}});
    const DevResponse sent = post(u"/api/im/messages/send"_s, image);
    ASSERT_EQ(sent.code(), 0) << sent.message().toStdString();
    const QJsonObject answered = sent.data()[u"displayPayload"_s][u"image"_s].toObject();
    // The answer to the send comes before the image is processed: the size is known at once from
    // the request, the address is held back.
    EXPECT_EQ(answered.value(u"state"_s), u"pending"_s);
    EXPECT_FALSE(answered.contains(u"url"_s)) << "no address before it is processed";
    EXPECT_EQ(answered.value(u"width"_s), 300);
    const QString messageId = sent.data()[u"messageId"_s].toString();

    std::optional<QJsonObject> change;
    // Other outbox events may come first, such as the announcement of the image message itself, so
    // frames are skipped until one is an edit that names a changed medium. If none comes within 3
    // seconds of the last one, change stays empty.
    while (auto frame = listener.waitForEvent(u"im.outbox"_s, 3000)) {
        const QJsonObject data = frame->value(u"payload"_s)[u"data"_s].toObject();
        if (data.value(u"eventType"_s) == u"MESSAGE_EDITED"_s && data[u"payload"_s][u"mediaChanged"_s].isObject()) {
            change = data;
            break;
        }
    }
    ASSERT_TRUE(change) << "the members hear that its media changed";
    // The media id from the first answer is what lets a client match this event to the image it is
    // showing as pending.
    EXPECT_EQ((*change)[u"payload"_s][u"mediaChanged"_s][u"mediaId"_s], answered.value(u"mediaId"_s));
    // Read after the event, so the page must already show the image as ready. Five messages leave
    // room for others stored in the meantime, such as the agent's answer.
    const auto page =
        server->get(u"/api/im/conversations/"_s + benGroup + u"/messages?limit=5"_s, ava.accessToken).data();
    // Stays false if the message is not on the page at all, so that fails the test too.
    bool ready = false;
    for (const QJsonValue &item : page[u"items"_s].toArray()) {
        if (item[u"messageId"_s] == messageId) {
            ready = item[u"displayPayload"_s][u"image"_s][u"state"_s] == u"ready"_s
                && item[u"displayPayload"_s][u"image"_s][u"url"_s] == uploaded.value(u"url"_s);
        }
    }
    EXPECT_TRUE(ready);
}

TEST_F(SendTest, SendsAreCheckedBeforeAnythingIsStored) {
    // One spoiled message and the refusal it must get. The HTTP status and the code in the body
    // are kept apart because they can differ: an image on the listed island gives status 400 with
    // code 43101.
    struct Case {
        const char *name;
        // A function rather than a finished body, so the requests behind text() are made when the
        // case runs.
        std::function<QJsonObject()> message;
        int status;
        int code;
    };
    // The same length is refused on both islands, but with 43102 where capabilities are listed and
    // 400 elsewhere.
    const QString long4001 = QString(4001, u'x');
    const QList<Case> cases = {
        {"another participant as sender",
         [&] {
             QJsonObject m = text(benGroup, u"c1"_s, u"a"_s);
             m[u"senderParticipantId"_s] = u"someone"_s;
             return m;
         },
         403, 403},
        {"an endpoint that is not the caller's",
         [&] {
             QJsonObject m = text(benGroup, u"c2"_s, u"a"_s);
             m[u"senderEndpointId"_s] = u"ep-unknown"_s;
             return m;
         },
         400, 400},
        {"no client message id",
         [&] {
             QJsonObject m = text(benGroup, u"c3"_s, u"a"_s);
             m.remove(u"clientMessageId"_s);
             return m;
         },
         400, 400},
        {"a payload of another type",
         [&] {
             QJsonObject m = text(benGroup, u"c4"_s, u"a"_s);
             // The type still says TEXT and the payload is a text, so the schema alone disagrees.
             m[u"payloadSchema"_s] = u"image.v1"_s;
             return m;
         },
         400, 400},
        {"an image on an island without images",
         [&] {
             QJsonObject m = text(chenGroup, u"c5"_s, u"a"_s);
             // Type, schema and payload change together, so the message is a consistent image and
             // only the island's capabilities can be the reason for refusing it.
             m[u"messageType"_s] = u"IMAGE"_s;
             m[u"payloadSchema"_s] = u"image.v1"_s;
             m[u"payload"_s] = QJsonObject{{u"image"_s, QJsonObject{{u"url"_s, u"https://x/y.png"_s}}}};
             return m;
         },
         400, 43101},
        {"a long text on a listed island", [&] { return text(chenGroup, u"c6"_s, long4001); }, 400, 43102},
        {"a long text elsewhere", [&] { return text(benGroup, u"c7"_s, long4001); }, 400, 400},
        {"a blank text", [&] { return text(benGroup, u"c8"_s, u"  "_s); }, 400, 400},
    };
    // Counts both conversations, since the cases are spread over the two.
    const qsizetype before = storedTexts(benGroup).size() + storedTexts(chenGroup).size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each message is sent twice, alone and in a batch, under the same client message id. As
        // the first try stores nothing, the second is judged afresh and not taken for a repeat.
        const DevResponse alone = post(u"/api/im/messages/send"_s, c.message());
        EXPECT_EQ(alone.httpStatus, c.status);
        EXPECT_EQ(alone.code(), c.code);
        // In a batch the good message is not stored either.
        const DevResponse batch = post(
            u"/api/im/messages/sendBatch"_s,
            QJsonObject{{u"messages"_s, QJsonArray{text(benGroup, u"good"_s, u"fine"_s), c.message()}}});
        // The batch fails as a whole with the code of its bad message, even where the two messages
        // go to different islands. The good one stands first, so checking and storing one by one
        // would leave it behind and raise the count below.
        EXPECT_EQ(batch.code(), c.code);
    }
    EXPECT_EQ(storedTexts(benGroup).size() + storedTexts(chenGroup).size(), before);
    // Several cases share code 400, so the table cannot tell them apart. This one also needs its
    // message text to be recognisable.
    const DevResponse rejected = post(u"/api/im/messages/send"_s, [&] {
        QJsonObject m = text(benGroup, u"c9"_s, u"a"_s);
        m[u"senderEndpointId"_s] = u"ep-unknown"_s;
        return m;
    }());
    EXPECT_TRUE(rejected.message().contains(u"endpoint"_s)) << "the client registers again on this";
}

TEST_F(SendTest, OnlyTheSenderUnsendsAndOnlyWithinTwoMinutes) {
    // Both messages are sent before the clock moves, so their age is simply the sum of the steps
    // below.
    const QString fresh = post(u"/api/im/messages/send"_s, text(chenGroup, u"r1"_s, u"oops"_s)).data()[u"messageId"_s].toString();
    const QString old = post(u"/api/im/messages/send"_s, text(chenGroup, u"r2"_s, u"late"_s)).data()[u"messageId"_s].toString();
    const QJsonObject byEndpoint{{u"operatorEndpointId"_s, endpoint}};
    // At 100 seconds the first message is within the 120 allowed. The next step of 21 brings the
    // second to 121 seconds, just too late, and it gets 43001.
    ASSERT_TRUE(server->advanceClock(100'000));
    const DevResponse recalled = post(u"/api/im/messages/"_s + fresh + u"/recall"_s, byEndpoint);
    ASSERT_EQ(recalled.code(), 0) << recalled.message().toStdString();
    EXPECT_EQ(recalled.data()[u"displayStatus"_s].toString(), u"RECALLED"_s);
    // Unsending counts as a change of the message, so its version goes from 1 to 2, and its
    // content is emptied rather than the message being removed.
    EXPECT_EQ(recalled.data()[u"currentVersion"_s].toInteger(), 2);
    EXPECT_TRUE(recalled.data()[u"displayPayload"_s].toObject().isEmpty());
    ASSERT_TRUE(server->advanceClock(21'000));
    EXPECT_EQ(post(u"/api/im/messages/"_s + old + u"/recall"_s, byEndpoint).code(), 43001);

    // Picks a message in the conversation whose sender is not Ava; the last one found is kept.
    QString someoneElses;
    const QString me = mine(chenGroup);
    for (const QJsonValue &item : server->get(u"/api/im/conversations/"_s + chenGroup + u"/messages"_s, ava.accessToken)
                                      .data()[u"items"_s]
                                      .toArray()) {
        if (item[u"senderParticipantId"_s].toString() != me)
            someoneElses = item[u"messageId"_s].toString();
    }
    ASSERT_FALSE(someoneElses.isEmpty());
    // Answered with 403 and not with 43001: that the message belongs to someone else is what gets
    // reported, not its age.
    EXPECT_EQ(post(u"/api/im/messages/"_s + someoneElses + u"/recall"_s, byEndpoint).httpStatus, 403);
}

TEST_F(SendTest, AReplyCarriesWhatItQuotesAsThatMessageIsNow) {
    const QString quoted =
        post(u"/api/im/messages/send"_s, text(chenGroup, u"q1"_s, u"lunch at noon?"_s)).data()[u"messageId"_s].toString();
    QJsonObject reply = text(chenGroup, u"q2"_s, u"yes"_s);
    // The request names the quoted message by id alone; the state, preview and sender's name in
    // the answer are filled in by the server.
    reply.insert(u"quotedMessageId"_s, quoted);
    const DevResponse sent = post(u"/api/im/messages/send"_s, reply);
    ASSERT_EQ(sent.code(), 0) << sent.message().toStdString();
    const QJsonObject quote = sent.data()[u"quotedMessage"_s].toObject();
    EXPECT_EQ(sent.data()[u"quotedMessageId"_s].toString(), quoted);
    EXPECT_EQ(quote.value(u"messageId"_s).toString(), quoted);
    EXPECT_EQ(quote.value(u"quoteState"_s).toString(), u"AVAILABLE"_s);
    EXPECT_EQ(quote.value(u"contentPreview"_s).toString(), u"lunch at noon?"_s);
    // Ava quotes herself here, so the sender of the quoted message is her own participant.
    EXPECT_EQ(quote.value(u"senderParticipantId"_s).toString(), mine(chenGroup));
    EXPECT_FALSE(quote.value(u"senderDisplayName"_s).toString().isEmpty());

    // Unsent afterwards, the page shows the reply's quote as unsent, with nothing of its text.
    ASSERT_EQ(post(u"/api/im/messages/"_s + quoted + u"/recall"_s, QJsonObject{{u"operatorEndpointId"_s, endpoint}}).code(), 0);
    // The reply itself was not touched since it was sent. A quote copied into it at that time
    // would still read AVAILABLE, so the state has to be worked out when the page is read.
    const auto page = server->get(u"/api/im/conversations/"_s + chenGroup + u"/messages?limit=100"_s, ava.accessToken);
    // Stays empty if the reply is not on the page, and the check of its state then fails.
    QJsonObject shown;
    for (const QJsonValue &item : page.data()[u"items"_s].toArray()) {
        if (item[u"clientMessageId"_s].toString() == u"q2"_s)
            shown = item[u"quotedMessage"_s].toObject();
    }
    EXPECT_EQ(shown.value(u"quoteState"_s).toString(), u"RECALLED"_s);
    // The key itself must be gone; an empty preview would not pass.
    EXPECT_FALSE(shown.contains(u"contentPreview"_s));
}

TEST_F(SendTest, DeletingForMeTellsOnlyTheUsersOwnDevices) {
    WsTestClient listener;
    ASSERT_TRUE(listener.open(server->wsUrl(), ava.accessToken));
    const QString id = post(u"/api/im/messages/send"_s, text(benGroup, u"d1"_s, u"bye"_s)).data()[u"messageId"_s].toString();
    // An id that does not exist does not fail the request. It is left out of the answer, which
    // lists what was really deleted: one of the two.
    const DevResponse deleted = post(u"/api/im/messages/delete-for-me"_s,
                                     QJsonObject{{u"conversationId"_s, benGroup},
                                                 {u"messageIds"_s, QJsonArray{id, u"not-there"_s}},
                                                 {u"operatorEndpointId"_s, endpoint}});
    ASSERT_EQ(deleted.code(), 0) << deleted.message().toStdString();
    EXPECT_EQ(deleted.data()[u"deletedMessageIds"_s].toArray(), QJsonArray{id});
    // Sending the message causes an outbox event too, so the wait goes by event type. Frames
    // without one, such as ready, read as an empty string and are passed over.
    const auto event = listener.waitFor([](const QJsonObject &frame) {
        return frame.value(u"payload"_s)[u"data"_s][u"eventType"_s].toString() == u"MESSAGE_DELETED";
    });
    ASSERT_TRUE(event);
    EXPECT_EQ(event->value(u"payload"_s)[u"data"_s][u"payload"_s][u"messageIds"_s].toArray(), QJsonArray{id});
}

} // namespace
} // namespace plix::test
