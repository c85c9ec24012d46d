// Cards on agent messages: the forms the demo data announces, state reads,
// actions answered once per opId, card.changed pushes and the test switches.
#include "server_test.h"
#include "ws_test_client.h"

#include <QtCore/QUuid>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Exercises cards attached to agent messages in the demo group of Ava and Ben. Set-up signs Ava
// in, finds the group and indexes the cards its messages carry, so tests can name a message by its
// opening words. They then read current card state, send actions under an opId, and listen on
// sockets for the change pushed to other sessions. A development hook forces error codes, delays
// and card changes.
class CardsTest : public DemoServerTest {
protected:
    void SetUp() override {
        // The base set-up comes first: the server used on the next lines is its work.
        DemoServerTest::SetUp();
        ava = server->signIn(u"ava@plix.test"_s);
        ASSERT_FALSE(ava.userNo.isEmpty());
        const auto islands = server->get(u"/api/spaces"_s, ava.accessToken).data().toArray();
        group = findByField(islands, u"group.title"_s, u"Ava & Ben"_s)[u"group"_s][u"conversationId"_s].toString();
        // A missing key along the lookup ends in an empty string, which is caught here before it
        // gets into a path. A fatal failure in SetUp also keeps the test body from running.
        ASSERT_FALSE(group.isEmpty());
        const auto page = server->get(u"/api/im/conversations/"_s + group + u"/messages?limit=100"_s, ava.accessToken);
        for (const QJsonValue &item : page.data()[u"items"_s].toArray()) {
            const QJsonValue card = item[u"displayPayload"_s][u"attachedCard"_s];
            // The key is the first 12 characters of the preview, so lookups must use exactly that
            // many: "Done: a reminder" would be found as "Done: a remi". Two messages with the
            // same opening would overwrite each other.
            if (card.isObject())
                cards.insert(item[u"displayTextPreview"_s].toString().left(12), item[u"messageId"_s].toString());
            if (card.isObject())
                announced.insert(item[u"messageId"_s].toString(), card.toObject());
        }
    }

    // Asks for the cards' present state, as opposed to the copies the message list carried.
    DevResponse state(const QJsonArray &ids) {
        return server->request("POST", u"/api/im/conversations/"_s + group + u"/cards/state"_s,
                               QJsonObject{{u"messageIds"_s, ids}}, ava.accessToken);
    }
    // The action is taken by value, so adding the opId leaves the caller's object unchanged and
    // the same action can be sent again under another id.
    DevResponse act(const QString &messageId, QJsonObject action, const QString &opId) {
        action.insert(u"opId"_s, opId);
        return server->request("POST", u"/api/im/conversations/"_s + group + u"/cards/"_s + messageId + u"/actions"_s,
                               action, ava.accessToken);
    }
    static QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    SignedInUser ava;
    QString group;
    QHash<QString, QString> cards; // first words of the message -> id
    // By message id, the card as it was announced during set-up; later actions do not update it.
    QHash<QString, QJsonObject> announced;
};

TEST_F(CardsTest, AgentMessagesAnnounceFullAndDeferredCardsAndStateReadsFillThem) {
    const QString fire = cards.value(u"Sunrise over"_s);
    const QString list = cards.value(u"Done: a remi"_s);
    const QString places = cards.value(u"I've added t"_s);
    const QString movie = cards.value(u"Friday movie"_s);
    // A lookup that finds nothing gives an empty id, so this stops the test when the demo data
    // lacks one of the four messages.
    ASSERT_FALSE(fire.isEmpty() || list.isEmpty() || places.isEmpty() || movie.isEmpty());
    EXPECT_EQ(announced[fire][u"schema"_s].toString(), u"plix.card.v2"_s);
    EXPECT_EQ(announced[fire][u"template"_s][u"key"_s].toString(), u"reminder.fire"_s);
    // A deferred card comes with null data but already has its layout. The state read below
    // supplies the data.
    EXPECT_TRUE(announced[movie][u"data"_s].isNull());
    EXPECT_TRUE(announced[movie][u"layout"_s][u"noteRow"_s].toBool());

    const auto answer = state(QJsonArray{movie, fire, u"m-unknown"_s});
    ASSERT_EQ(answer.code(), 0) << answer.message().toStdString();
    const QJsonArray returned = answer.data()[u"cards"_s].toArray();
    ASSERT_EQ(returned.size(), 2) << "unknown ids are left out";
    // Cards come back in the order asked, movie before fire, with the unknown id leaving no gap.
    EXPECT_EQ(returned[0][u"messageId"_s].toString(), movie);
    EXPECT_EQ(returned[0][u"attachedCard"_s][u"data"_s][u"title"_s].toString(), u"Movie night"_s);
    EXPECT_EQ(returned[0][u"attachedCard"_s][u"deps"_s][0].toString(), u"reminders:"_s + group);

    EXPECT_EQ(state(QJsonArray{}).httpStatus, 400);
    // One id repeated 21 times is refused, so the limit counts entries and not distinct ids.
    QJsonArray tooMany;
    for (int i = 0; i < 21; ++i)
        tooMany.append(fire);
    EXPECT_EQ(state(tooMany).httpStatus, 400);
}

TEST_F(CardsTest, ActionsChangeTheCardOncePerOpIdAndAnnounceTheChange) {
    // Ava's other device hears of the change; the acting one has the answer.
    ASSERT_TRUE(server->advanceClock(61'000));
    // A second sign-in gives the same user another session, which is what separates the two
    // sockets below.
    const auto avaElsewhere = server->signIn(u"ava@plix.test"_s);
    WsTestClient socket;
    WsTestClient acting;
    ASSERT_TRUE(socket.open(server->wsUrl(), avaElsewhere.accessToken));
    ASSERT_TRUE(acting.open(server->wsUrl(), ava.accessToken));
    // Both lines must be ready before the action; a change announced earlier could be missed.
    ASSERT_TRUE(socket.waitForType(u"ready"_s));
    ASSERT_TRUE(acting.waitForType(u"ready"_s));
    const QString list = cards.value(u"Done: a remi"_s);
    const QString opId = uuid();
    const QJsonObject pause{{u"type"_s, u"reminder.setStatus"_s},
                            {u"args"_s, QJsonObject{{u"taskId"_s, 101}, {u"status"_s, u"PAUSED"_s}}}};
    const auto first = act(list, pause, opId);
    ASSERT_EQ(first.code(), 0) << first.message().toStdString();
    EXPECT_TRUE(first.data()[u"ok"_s].toBool());
    const QJsonValue reminder = first.data()[u"attachedCard"_s][u"data"_s][u"reminders"_s][0];
    EXPECT_FALSE(reminder[u"on"_s].toBool());
    // The card names the status that the next press would set, so a paused reminder offers ACTIVE.
    EXPECT_EQ(reminder[u"toggleStatus"_s].toString(), u"ACTIVE"_s);
    const auto pushed = socket.waitForEvent(u"card.changed"_s);
    ASSERT_TRUE(pushed);
    // The push names the same dependency key that cards list in their deps, so a client can tell
    // which cards to read again.
    EXPECT_EQ(pushed->value(u"payload"_s)[u"data"_s][u"deps"_s][0].toString(), u"reminders:"_s + group);
    EXPECT_FALSE(acting.waitForEvent(u"card.changed"_s, 300));

    // The same opId again is the same answer, not a second change.
    const QJsonObject resume{{u"type"_s, u"reminder.setStatus"_s},
                             {u"args"_s, QJsonObject{{u"taskId"_s, 101}, {u"status"_s, u"ACTIVE"_s}}}};
    // The action differs this time, yet the old answer with the paused reminder comes back: the
    // opId alone decides. Only the fresh id two lines down really resumes the reminder.
    EXPECT_EQ(act(list, resume, opId).data(), first.data());
    EXPECT_FALSE(socket.waitForEvent(u"card.changed"_s, 300));
    EXPECT_TRUE(act(list, resume, uuid()).data()[u"attachedCard"_s][u"data"_s][u"reminders"_s][0][u"on"_s].toBool());

    // The message itself now carries the new card.
    const auto page = server->get(u"/api/im/conversations/"_s + group + u"/messages?limit=100"_s, ava.accessToken);
    const QJsonObject record = findByField(page.data()[u"items"_s].toArray(), u"messageId"_s, list);
    EXPECT_TRUE(record[u"displayPayload"_s][u"attachedCard"_s][u"data"_s][u"reminders"_s][0][u"on"_s].toBool());

    const QString fire = cards.value(u"Sunrise over"_s);
    const auto acked = act(fire, {{u"type"_s, u"fire.ack"_s}}, uuid());
    EXPECT_EQ(acked.data()[u"attachedCard"_s][u"data"_s][u"octoState"_s].toString(), u"done"_s);
    // A new opId makes this a new action, and the reminder has already been acknowledged, so the
    // reply carries the code "expired".
    EXPECT_EQ(act(fire, {{u"type"_s, u"fire.ack"_s}}, uuid()).data()[u"code"_s].toString(), u"expired"_s);
    // A malformed opId fails as a request, with an HTTP status, instead of a code inside the data.
    EXPECT_EQ(act(fire, pause, u"not-a-uuid"_s).httpStatus, 400);
}

TEST_F(CardsTest, SwitchesAnswerCodesDelayCallsAndChangeCards) {
    const QString places = cards.value(u"I've added t"_s);
    // State reads and actions have separate switches, so each is given its own code to tell them
    // apart.
    ASSERT_EQ(server->dev("POST", u"/__dev/cards"_s, QJsonObject{{u"stateCode"_s, u"cards_disabled"_s},
                                                              {u"actionCode"_s, u"read_only"_s}})
                  .code(),
              0);
    EXPECT_EQ(state(QJsonArray{places}).data()[u"code"_s].toString(), u"cards_disabled"_s);
    const QJsonObject visit{{u"type"_s, u"app.update"_s},
                            {u"args"_s, QJsonObject{{u"id"_s, u"place-1"_s}, {u"field"_s, u"visited"_s}, {u"value"_s, false}}}};
    EXPECT_EQ(act(places, visit, uuid()).data()[u"code"_s].toString(), u"read_only"_s);
    // Null takes a switch off again.
    ASSERT_EQ(server->dev("POST", u"/__dev/cards"_s, QJsonObject{{u"stateCode"_s, QJsonValue::Null},
                                                              {u"actionCode"_s, QJsonValue::Null}})
                  .code(),
              0);
    EXPECT_FALSE(act(places, visit, uuid()).data()[u"attachedCard"_s][u"data"_s][u"record"_s][u"visited"_s].toBool());
    EXPECT_EQ(server->dev("POST", u"/__dev/cards"_s, QJsonObject{{u"stateCode"_s, u"nope"_s}}).httpStatus, 400);

    WsTestClient socket;
    ASSERT_TRUE(socket.open(server->wsUrl(), ava.accessToken));
    ASSERT_TRUE(socket.waitForType(u"ready"_s));
    const auto changed = server->dev("POST", u"/__dev/cards/update"_s,
                                     QJsonObject{{u"messageId"_s, places},
                                                 {u"data"_s, QJsonObject{{u"appName"_s, u"Spots"_s}}},
                                                 {u"validUntilMs"_s, qint64(1'900'000'000'000)}});
    ASSERT_EQ(changed.code(), 0);
    // 1'900'000'000'000 ms are 1,900,000,000 s after the epoch, which is this moment in UTC.
    EXPECT_EQ(changed.data()[u"validUntil"_s].toString(), u"2030-03-17T17:46:40.000Z"_s);
    // The change came from the hook and not from Ava's session, so her own line hears of it.
    ASSERT_TRUE(socket.waitForEvent(u"card.changed"_s));
    EXPECT_EQ(state(QJsonArray{places}).data()[u"cards"_s][0][u"attachedCard"_s][u"data"_s][u"appName"_s].toString(),
              u"Spots"_s);

    // Delays card calls in this conversation; times 1 limits it to the next one.
    const auto hold = [&](qint64 ms) {
        return server->dev("POST", u"/__dev/cards"_s,
                           QJsonObject{{u"conversationId"_s, group}, {u"delayMs"_s, ms}, {u"times"_s, 1}});
    };
    EXPECT_EQ(hold(120'001).httpStatus, 400);
    ASSERT_EQ(hold(400).code(), 0);
    QElapsedTimer timer;
    // Started after the switch is set, so only the state read is timed. There is no upper bound,
    // so a slow machine cannot fail the check.
    timer.start();
    EXPECT_EQ(state(QJsonArray{places}).code(), 0);
    EXPECT_GE(timer.elapsed(), 400);
    // Past the client's 15 s limit: accepted, then dropped again unused.
    ASSERT_EQ(hold(16'000).code(), 0);
    ASSERT_TRUE(server->clearFaults());
}

TEST_F(CardsTest, OnlyMembersReachTheCards) {
    ASSERT_TRUE(server->advanceClock(61'000));
    const auto eli = server->signIn(u"eli@plix.test"_s);
    ASSERT_FALSE(eli.userNo.isEmpty());
    // Written out because state() would send Ava's token. A non-member gets 404, the answer for a
    // conversation that does not exist, rather than 403.
    const auto answer = server->request("POST", u"/api/im/conversations/"_s + group + u"/cards/state"_s,
                                        QJsonObject{{u"messageIds"_s, QJsonArray{u"m1"_s}}}, eli.accessToken);
    EXPECT_EQ(answer.httpStatus, 404);
}

} // namespace
} // namespace plix::test
