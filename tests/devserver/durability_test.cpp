// The full road a client takes, and a kill -9 in the middle of it.
#include "server_test.h"
#include "ws_test_client.h"

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// The demo data supplies the accounts and groups, and its file must outlive the killed process.
class EndToEndTest : public DemoServerTest {};

TEST_F(EndToEndTest, SignsInListsIslandsReceivesPushAndSurvivesKill) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    ASSERT_FALSE(ava.userNo.isEmpty());

    const auto spaces = server->get(u"/api/spaces?avatarScope=global"_s, ava.accessToken);
    ASSERT_EQ(spaces.httpStatus, 200);
    const auto island = findByField(spaces.data().toArray(), u"group.title"_s, u"Ava & Ben"_s);
    ASSERT_FALSE(island.isEmpty());
    const auto group = island.value(u"group"_s).toObject();
    // Needs a count above zero, so that the check after the restart adds to unread messages
    // already stored.
    EXPECT_GT(group.value(u"unreadCount"_s).toInt(), 0);
    const QString conversationId = group.value(u"conversationId"_s).toString();
    // Taken before the post. The push and the list after the restart are both measured against it.
    const qint64 seqBefore = group.value(u"lastMessageSeq"_s).toInteger();

    WsTestClient socket;
    ASSERT_TRUE(socket.open(server->wsUrl(), ava.accessToken));
    // Waits until the server has accepted the socket. A message posted earlier could be sent out
    // before Ava is listening.
    ASSERT_TRUE(socket.waitForType(u"ready"_s));

    // Ben has to be the sender, because Ava's own message would not raise her unread count.
    const auto ben = server->signIn(u"ben@plix.test"_s);
    const auto posted = server->dev("POST", u"/__dev/messages"_s,
                                    QJsonObject{{u"conversationId"_s, conversationId},
                                                {u"senderUserNo"_s, ben.userNo},
                                                {u"text"_s, u"Bring snacks on Friday"_s}});
    ASSERT_EQ(posted.code(), 0) << posted.message().toStdString();
    const auto event = socket.waitForEvent(u"im.outbox"_s);
    // Fatal when no event came, since the next statement dereferences it.
    ASSERT_TRUE(event);
    // The message lies inside two envelopes: the socket event has a payload whose data is the
    // outbox entry, and that entry has a payload of its own.
    const auto message = event->value(u"payload"_s)
                             .toObject()
                             .value(u"data"_s)
                             .toObject()
                             .value(u"payload"_s)
                             .toObject()
                             .value(u"message"_s)
                             .toObject();
    EXPECT_EQ(message.value(u"conversationSeq"_s).toInteger(), seqBefore + 1);

    // The answer above means committed: a kill now must not lose it, nor
    // the sign-in.
    ASSERT_TRUE(server->killAndRestart()) << server->lastError().toStdString();
    // Uses the token from before the kill, so the session and whatever is needed to verify the
    // token must have been on disk.
    const auto after = server->get(u"/api/spaces"_s, ava.accessToken);
    ASSERT_EQ(after.httpStatus, 200);
    const auto again = findByField(after.data().toArray(), u"group.title"_s, u"Ava & Ben"_s)
                           .value(u"group"_s)
                           .toObject();
    EXPECT_EQ(again.value(u"lastMessageSeq"_s).toInteger(), seqBefore + 1);
    EXPECT_EQ(again.value(u"lastMessagePreview"_s).toString(), u"Bring snacks on Friday"_s);
    // The unread count is checked along with the sequence number, because a commit that saved only
    // part of the change would leave the two out of step.
    EXPECT_EQ(again.value(u"unreadCount"_s).toInt(), group.value(u"unreadCount"_s).toInt() + 1);

    // The refresh token stays valid across the restart and still rotates.
    const auto refreshed = server->request("POST", u"/api/auth/refresh-access-token"_s,
                                           QJsonObject{{u"refreshToken"_s, ava.refreshToken}});
    EXPECT_EQ(refreshed.code(), 0);
}

TEST_F(EndToEndTest, ManyAcknowledgedWritesSurviveKill) {
    const auto ben = server->signIn(u"ben@plix.test"_s);
    const auto spaces = server->get(u"/api/spaces"_s, ben.accessToken).data().toArray();
    const QString conversationId =
        findByField(spaces, u"group.title"_s, u"Ben & Dana"_s).value(u"group"_s).toObject().value(u"conversationId"_s).toString();
    // Stops here if the demo group is missing, where the cause is clear, and not at the first
    // post.
    ASSERT_FALSE(conversationId.isEmpty());
    qint64 lastSeq = 0;
    // Posts one after another and waits for each answer, so all twenty are acknowledged before the
    // kill.
    for (int i = 0; i < 20; ++i) {
        const auto posted = server->dev("POST", u"/__dev/messages"_s,
                                        QJsonObject{{u"conversationId"_s, conversationId},
                                                    {u"senderUserNo"_s, ben.userNo},
                                                    {u"text"_s, u"note "_s + QString::number(i)}});
        ASSERT_EQ(posted.code(), 0);
        // Ends up as the number from the last answer, the highest the server has promised to keep.
        lastSeq = posted.data().toObject().value(u"conversationSeq"_s).toInteger();
    }
    ASSERT_TRUE(server->killAndRestart());
    const auto after = server->get(u"/api/spaces"_s, ben.accessToken).data().toArray();
    const auto group = findByField(after, u"group.title"_s, u"Ben & Dana"_s).value(u"group"_s).toObject();
    // If the newest writes were lost, the stored number would fall below the acknowledged one. The
    // text must match as well: i runs from 0 to 19, so the last is note 19.
    EXPECT_EQ(group.value(u"lastMessageSeq"_s).toInteger(), lastSeq);
    EXPECT_EQ(group.value(u"lastMessagePreview"_s).toString(), u"note 19"_s);
}

TEST_F(EndToEndTest, SeedingAgainChangesNothing) {
    // Signs in before the first snapshot, so that nothing but the restart lies between the two
    // lists.
    const auto ava = server->signIn(u"ava@plix.test"_s);
    const auto before = server->get(u"/api/spaces"_s, ava.accessToken).data().toArray();
    // The restart finds a database that already holds the demo data.
    ASSERT_TRUE(server->killAndRestart());
    const auto after = server->get(u"/api/spaces"_s, ava.accessToken).data().toArray();
    // Compares the complete arrays, order included, so a doubled group, a new id or a changed
    // count would show.
    EXPECT_EQ(before, after);
}

} // namespace
} // namespace plix::test
