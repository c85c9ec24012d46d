// Pinned island conversations: revisions, conflicts, the push to the user's
// other devices, the switch that hides the endpoints, and the control that
// changes what an island allows.
#include "server_test.h"
#include "ws_test_client.h"

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Changes Ava's pinned conversations over HTTP and follows the revision that guards them. A change
// names the revision it was based on, and the reply carries the whole set with the revision that
// now holds, so tests pass the number from one answer into the next call, starting at 0. Two
// sign-ins with open sockets show who is told of a change, and a kill with restart shows what was
// stored. The development controls switch the endpoints off and on and alter what an island
// allows.
class PinsTest : public DemoServerTest {
protected:
    void SetUp() override {
        DemoServerTest::SetUp();
        ava = server->signIn(u"ava@plix.test"_s);
        ASSERT_FALSE(ava.userNo.isEmpty());
        const auto cards = server->get(u"/api/spaces"_s, ava.accessToken).data().toArray();
        avaBen = findByField(cards, u"group.title"_s, u"Ava & Ben"_s);
        avaChen = findByField(cards, u"group.title"_s, u"Ava & Chen"_s);
        ASSERT_FALSE(avaBen.isEmpty());
        ASSERT_FALSE(avaChen.isEmpty());
    }

    static QString groupOf(const QJsonObject &card) {
        return card.value(u"group"_s).toObject().value(u"conversationId"_s).toString();
    }
    // Takes the body as it is, so tests can send malformed ones and act as someone else; pin below
    // builds the valid form for Ava.
    DevResponse put(const QString &conversationId, const QJsonObject &body, const SignedInUser &user) {
        return server->request("PUT", u"/api/me/island-pins/"_s + conversationId, body, user.accessToken);
    }
    DevResponse pin(const QString &conversationId, bool pinned, qint64 expectedRevision) {
        return put(conversationId, {{u"pinned"_s, pinned}, {u"expectedRevision"_s, expectedRevision}}, ava);
    }
    static qint64 revisionOf(const DevResponse &answer) {
        // A reply without a revision reads as -1 and so cannot pass for the starting revision 0.
        return answer.data().toObject().value(u"revision"_s).toInteger(-1);
    }
    static QStringList pinnedOf(const DevResponse &answer) {
        // The pins are an object keyed by conversation id. Its keys come out sorted, so their
        // order says nothing about when something was pinned.
        return answer.data().toObject().value(u"pinned"_s).toObject().keys();
    }

    SignedInUser ava;
    QJsonObject avaBen;
    QJsonObject avaChen;
};

TEST_F(PinsTest, EachChangeRaisesTheRevisionAndAStaleOneIsRefusedWithTheCurrentPins) {
    const auto empty = server->get(u"/api/me/island-pins"_s, ava.accessToken);
    ASSERT_EQ(empty.code(), 0);
    EXPECT_EQ(revisionOf(empty), 0);
    EXPECT_TRUE(pinnedOf(empty).isEmpty());

    const auto first = pin(groupOf(avaBen), true, 0);
    ASSERT_EQ(first.code(), 0) << qPrintable(first.message());
    EXPECT_EQ(revisionOf(first), 1);
    EXPECT_EQ(pinnedOf(first), QStringList{groupOf(avaBen)});
    // A different conversation, yet the expected revision is 1: the count belongs to the whole set
    // of pins and not to a single one.
    const auto second = pin(groupOf(avaChen), true, 1);
    EXPECT_EQ(revisionOf(second), 2);

    // Based on revision 1 while the set is at 2. The unpin is not applied, and both pins are still
    // in the answer, from which a client can try again.
    const auto stale = pin(groupOf(avaBen), false, 1);
    EXPECT_EQ(stale.httpStatus, 409);
    EXPECT_EQ(stale.code(), 409);
    EXPECT_EQ(revisionOf(stale), 2); // the current snapshot rides along
    EXPECT_EQ(pinnedOf(stale).size(), 2);

    // Already in the wanted state: answered, nothing changes.
    EXPECT_EQ(revisionOf(pin(groupOf(avaChen), true, 2)), 2);
    const auto unpinned = pin(groupOf(avaBen), false, 2);
    EXPECT_EQ(revisionOf(unpinned), 3);
    EXPECT_EQ(pinnedOf(unpinned), QStringList{groupOf(avaChen)});
    // A fresh read gives the same set as the last reply, so the change was stored.
    EXPECT_EQ(pinnedOf(server->get(u"/api/me/island-pins"_s, ava.accessToken)), QStringList{groupOf(avaChen)});
}

TEST_F(PinsTest, BadChangesAndOtherPeoplesConversationsAreRefused) {
    const auto dana = server->signIn(u"dana@plix.test"_s);
    ASSERT_FALSE(dana.userNo.isEmpty());
    // The body must hold exactly the two known fields with the right types: an unknown field is
    // refused and not ignored, and the number 1 is not taken for true.
    const struct {
        const char *name;
        QJsonObject body;
        int status;
    } cases[] = {
        {"extra field", {{u"pinned"_s, true}, {u"expectedRevision"_s, 0}, {u"order"_s, 1}}, 400},
        {"no revision", {{u"pinned"_s, true}}, 400},
        {"negative revision", {{u"pinned"_s, true}, {u"expectedRevision"_s, -1}}, 400},
        {"pinned not a boolean", {{u"pinned"_s, 1}, {u"expectedRevision"_s, 0}}, 400},
    };
    for (const auto &c : cases)
        EXPECT_EQ(put(groupOf(avaBen), c.body, ava).httpStatus, c.status) << c.name;
    // Dana is not on Ava & Ben.
    EXPECT_EQ(put(groupOf(avaBen), {{u"pinned"_s, true}, {u"expectedRevision"_s, 0}}, dana).httpStatus, 404);
    // The status is the same as for Dana's attempt on an existing conversation, so it does not
    // tell an outsider whether an id exists.
    EXPECT_EQ(pin(u"no-such-conversation"_s, true, 0).httpStatus, 404);
    EXPECT_EQ(server->get(u"/api/me/island-pins"_s).httpStatus, 401);
    // The refused calls left Ava's revision at its starting value.
    EXPECT_EQ(revisionOf(server->get(u"/api/me/island-pins"_s, ava.accessToken)), 0);
}

TEST_F(PinsTest, ChangeIsPushedToTheUsersOtherDevicesOnly) {
    ASSERT_TRUE(server->advanceClock(61'000)); // one code per address a minute
    const auto avaElsewhere = server->signIn(u"ava@plix.test"_s);
    ASSERT_FALSE(avaElsewhere.userNo.isEmpty());
    WsTestClient here;
    WsTestClient elsewhere;
    ASSERT_TRUE(here.open(server->wsUrl(), ava.accessToken));
    ASSERT_TRUE(elsewhere.open(server->wsUrl(), avaElsewhere.accessToken));
    // Both sockets have to be ready before the change. Otherwise silence on the first could just
    // mean that it was not yet connected.
    ASSERT_TRUE(here.waitForType(u"ready"_s));
    ASSERT_TRUE(elsewhere.waitForType(u"ready"_s));

    ASSERT_EQ(pin(groupOf(avaBen), true, 0).code(), 0);
    const auto pushed = elsewhere.waitForEvent(u"island.pins.changed"_s);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->value(u"payload"_s).toObject().value(u"data"_s).toObject().value(u"revision"_s).toInt(), 1);
    // The device that made the change already has the answer, so it gets no push. The other
    // device's push was awaited first, so 300 ms of further silence is a meaningful sign.
    EXPECT_FALSE(here.waitForEvent(u"island.pins.changed"_s, 300));
    // No change, no push.
    ASSERT_EQ(pin(groupOf(avaBen), true, 1).code(), 0);
    EXPECT_FALSE(elsewhere.waitForEvent(u"island.pins.changed"_s, 300));
}

TEST_F(PinsTest, SwitchedOffTheEndpointsAnswerNotFoundUntilSwitchedOnAgain) {
    ASSERT_EQ(pin(groupOf(avaBen), true, 0).code(), 0);
    ASSERT_EQ(server->dev("POST", u"/__dev/island-pins/endpoint"_s, QJsonObject{{u"available"_s, false}}).code(), 0);
    EXPECT_EQ(server->get(u"/api/me/island-pins"_s, ava.accessToken).httpStatus, 404);
    // With revision 1 this change would be accepted if the endpoints were on, so the 404 comes
    // from the switch alone.
    EXPECT_EQ(pin(groupOf(avaChen), true, 1).httpStatus, 404);
    ASSERT_EQ(server->dev("POST", u"/__dev/island-pins/endpoint"_s, QJsonObject{{u"available"_s, true}}).code(), 0);
    const auto back = server->get(u"/api/me/island-pins"_s, ava.accessToken);
    // Switching off keeps the pins, and the attempt made meanwhile left no trace: still revision 1
    // with one conversation.
    EXPECT_EQ(revisionOf(back), 1);
    EXPECT_EQ(pinnedOf(back), QStringList{groupOf(avaBen)});
    // The switch has no default; leaving out the value is an error and does not flip it.
    EXPECT_EQ(server->dev("POST", u"/__dev/island-pins/endpoint"_s, QJsonObject{}).httpStatus, 400);
}

TEST_F(PinsTest, PinsSurviveAKill) {
    ASSERT_EQ(pin(groupOf(avaBen), true, 0).code(), 0);
    // A killed process has no chance to save on the way out, so the pin must have been stored
    // before that.
    ASSERT_TRUE(server->killAndRestart()) << qPrintable(server->lastError());
    // The token from before the restart is used again, so the sign-in has to survive as well; a
    // refused call would read as revision -1.
    const auto after = server->get(u"/api/me/island-pins"_s, ava.accessToken);
    EXPECT_EQ(revisionOf(after), 1);
    EXPECT_EQ(pinnedOf(after), QStringList{groupOf(avaBen)});
}

TEST_F(PinsTest, CapabilityControlChangesTheCardAndRaisesItsVersion) {
    const QString spaceNo = avaBen.value(u"spaceNo"_s).toString();
    // Kept so the test can expect a rise by one, whatever version the demo data starts with.
    const qint64 before = avaBen.value(u"capabilitiesVersion"_s).toInteger();
    // No version is given here, so the server raises the old one by one itself. That tells clients
    // to drop a list they remember under the lower version.
    const auto listed = server->dev("POST", u"/__dev/spaces/capabilities"_s,
                                    QJsonObject{{u"spaceNo"_s, spaceNo},
                                                {u"capabilities"_s, QJsonArray{u"group_chat"_s, u"text"_s}},
                                                {u"remote"_s, true},
                                                {u"reachable"_s, false}});
    ASSERT_EQ(listed.code(), 0) << qPrintable(listed.message());
    auto card = findByField(server->get(u"/api/spaces"_s, ava.accessToken).data().toArray(), u"spaceNo"_s, spaceNo);
    EXPECT_EQ(card.value(u"capabilities"_s).toArray(), (QJsonArray{u"group_chat"_s, u"text"_s}));
    EXPECT_EQ(card.value(u"capabilitiesVersion"_s).toInteger(), before + 1);
    EXPECT_TRUE(card.value(u"remote"_s).toBool());
    // The default is true, so a card that lacks the field fails here instead of passing as
    // unreachable.
    EXPECT_FALSE(card.value(u"reachable"_s).toBool(true));

    // Null takes the list off the card altogether, which differs from an empty list. A version
    // given in the request is used as it stands, 9, in place of the rise by one.
    ASSERT_EQ(server->dev("POST", u"/__dev/spaces/capabilities"_s,
                          QJsonObject{{u"spaceNo"_s, spaceNo}, {u"capabilities"_s, QJsonValue::Null},
                                      {u"capabilitiesVersion"_s, 9}, {u"remote"_s, false}})
                  .code(),
              0);
    card = findByField(server->get(u"/api/spaces"_s, ava.accessToken).data().toArray(), u"spaceNo"_s, spaceNo);
    EXPECT_FALSE(card.contains(u"capabilities"_s));
    EXPECT_EQ(card.value(u"capabilitiesVersion"_s).toInteger(), 9);

    // In turn: an unknown island, a string in place of a list, a list holding a number, and a
    // negative version.
    const QJsonObject bad[] = {
        {{u"spaceNo"_s, u"nope"_s}},
        {{u"spaceNo"_s, spaceNo}, {u"capabilities"_s, u"text"_s}},
        {{u"spaceNo"_s, spaceNo}, {u"capabilities"_s, QJsonArray{1}}},
        {{u"spaceNo"_s, spaceNo}, {u"capabilitiesVersion"_s, -1}},
    };
    for (const auto &body : bad)
        EXPECT_EQ(server->dev("POST", u"/__dev/spaces/capabilities"_s, body).httpStatus, 400) << qPrintable(body.keys().join(u','));
}

} // namespace
} // namespace plix::test
