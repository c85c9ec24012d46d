// The /__dev/ surface: faults, the request log and posted messages.
#include "server_test.h"

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Runs on the demo data, whose accounts and group titles the tests refer to by name.
class ControlTest : public DemoServerTest {
protected:
    // Finds the card by its nested title and returns the id of its conversation. Qt's JSON
    // conversions fall back to empty values, so a missing field gives an empty string here and not
    // an error.
    QString avaBenGroup(const SignedInUser &user) {
        const auto cards = server->get(u"/api/spaces"_s, user.accessToken).data().toArray();
        return findByField(cards, u"group.title"_s, u"Ava & Ben"_s).value(u"group"_s).toObject().value(u"conversationId"_s).toString();
    }
};

TEST_F(ControlTest, FaultAnswersInsteadOfTheHandlerForItsTimes) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    // The envelope code 50301 differs from the HTTP status 503 on purpose, so the checks below can
    // tell whether each one arrives in its own place. The sign-in comes first and lies outside the
    // path prefix.
    ASSERT_EQ(server->dev("POST", u"/__dev/faults"_s,
                          QJsonObject{{u"pathPrefix"_s, u"/api/spaces"_s},
                                      {u"method"_s, u"GET"_s},
                                      {u"httpStatus"_s, 503},
                                      {u"code"_s, 50301},
                                      {u"message"_s, u"Down for a moment"_s},
                                      {u"times"_s, 2}})
                  .code(),
              0);
    // With times set to 2, these two calls use the fault up, and the third one below reaches the
    // real handler.
    for (int i = 0; i < 2; ++i) {
        const auto failed = server->get(u"/api/spaces"_s, ava.accessToken);
        EXPECT_EQ(failed.httpStatus, 503);
        EXPECT_EQ(failed.code(), 50301);
        EXPECT_EQ(failed.message(), u"Down for a moment"_s);
    }
    EXPECT_EQ(server->get(u"/api/spaces"_s, ava.accessToken).code(), 0);
}

TEST_F(ControlTest, DelayedAnswerStillArrives) {
    // No status is given, so the fault only holds the answer back and the handler's own result
    // still comes through with code 0.
    ASSERT_EQ(server->dev("POST", u"/__dev/faults"_s,
                          QJsonObject{{u"pathPrefix"_s, u"/api/launch"_s}, {u"delayMs"_s, 200}, {u"times"_s, 1}})
                  .code(),
              0);
    EXPECT_EQ(server->get(u"/api/launch"_s).code(), 0);
}

TEST_F(ControlTest, DropAfterCommitLosesTheAnswerButKeepsTheWrite) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    // The handler runs and its write is committed before the connection is dropped. A client sees
    // the same thing when the network fails just after the server has done its work.
    ASSERT_EQ(server->dev("POST", u"/__dev/faults"_s,
                          QJsonObject{{u"pathPrefix"_s, u"/api/me/profile"_s},
                                      {u"method"_s, u"PUT"_s},
                                      {u"dropAfterCommit"_s, true}})
                  .code(),
              0);
    // Unlimited, because the HTTP stack resends an idempotent request once
    // when its connection drops.
    const auto lost = server->request("PUT", u"/api/me/profile"_s, QJsonObject{{u"nickname"_s, u"Ava B."_s}},
                                      ava.accessToken);
    // Status 0 stands for no HTTP answer at all.
    EXPECT_EQ(lost.httpStatus, 0);
    // Removes the fault, which has no limit of its own and would otherwise stay in force.
    ASSERT_EQ(server->dev("DELETE", u"/__dev/faults"_s).code(), 0);
    EXPECT_EQ(server->get(u"/api/me/profile"_s, ava.accessToken).data().toObject().value(u"nickname"_s).toString(),
              u"Ava B."_s);
    // The resend can leave more than one PUT in the log, so the test looks for such an entry and
    // doesn't count them.
    const auto items = server->dev("GET", u"/__dev/requests"_s).data().toObject().value(u"items"_s).toArray();
    const auto dropped = findByField(items, u"method"_s, u"PUT"_s);
    EXPECT_TRUE(dropped.value(u"dropped"_s).toBool());
}

TEST_F(ControlTest, RequestLogHasMethodPathAndStatusWithoutQuery) {
    // Empties the log, so that entries from earlier calls don't shift the positions checked below.
    server->dev("DELETE", u"/__dev/requests"_s);
    server->request("POST", u"/api/auth/send-email-otp?email=log%40example.com"_s);
    server->get(u"/api/spaces"_s);
    const auto items = server->dev("GET", u"/__dev/requests"_s).data().toObject().value(u"items"_s).toArray();
    // Just the two API calls are listed. The control calls around them leave no entry.
    ASSERT_EQ(items.size(), 2);
    // Compares the whole object, so an extra field would fail as well. The path must end before
    // the question mark, which keeps the address in the query out of the log.
    EXPECT_EQ(items[0].toObject(), (QJsonObject{{u"method"_s, u"POST"_s},
                                                {u"path"_s, u"/api/auth/send-email-otp"_s},
                                                {u"status"_s, 200}}));
    // No token was sent, and refused calls are logged too.
    EXPECT_EQ(items[1].toObject().value(u"status"_s).toInt(), 401);
}

TEST_F(ControlTest, BadControlInputIsRefused) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    const QString conversationId = avaBenGroup(ava);
    struct Case {
        QString path;
        QJsonObject body;
    };
    // Each entry breaks one rule and is otherwise valid, so a 400 points at that rule. The ids
    // come from the demo data for this reason: an unknown conversation would hide the check on the
    // sender or the text. The last fault entry combines two settings that exclude each other,
    // since an answer can't be both replaced and dropped after a commit.
    const std::vector<Case> cases{
        {u"/__dev/messages"_s, {{u"conversationId"_s, u"nope"_s}, {u"senderUserNo"_s, ava.userNo}, {u"text"_s, u"x"_s}}},
        {u"/__dev/messages"_s, {{u"conversationId"_s, conversationId}, {u"senderUserNo"_s, u"999"_s}, {u"text"_s, u"x"_s}}},
        {u"/__dev/messages"_s, {{u"conversationId"_s, conversationId}, {u"senderUserNo"_s, ava.userNo}, {u"text"_s, u"  "_s}}},
        {u"/__dev/messages"_s, {{u"conversationId"_s, conversationId}, {u"senderUserNo"_s, ava.userNo}, {u"text"_s, QString(4001, u'a')}}},
        {u"/__dev/push"_s, {{u"userNo"_s, u"999"_s}, {u"event"_s, u"x"_s}}},
        {u"/__dev/push"_s, {{u"userNo"_s, ava.userNo}}},
        {u"/__dev/faults"_s, {{u"pathPrefix"_s, u"api"_s}}},
        {u"/__dev/faults"_s, {{u"pathPrefix"_s, u"/api"_s}, {u"httpStatus"_s, 200}}},
        {u"/__dev/faults"_s, {{u"pathPrefix"_s, u"/api"_s}, {u"times"_s, 0}}},
        {u"/__dev/faults"_s, {{u"pathPrefix"_s, u"/api"_s}, {u"httpStatus"_s, 500}, {u"dropAfterCommit"_s, true}}},
        {u"/__dev/clock/advance"_s, {{u"ms"_s, -5}}},
        {u"/__dev/sockets/close"_s, {}},
    };
    for (const auto &c : cases) {
        const auto response = server->dev("POST", c.path, c.body);
        EXPECT_EQ(response.httpStatus, 400) << c.path.toStdString();
        EXPECT_EQ(response.code(), 400) << c.path.toStdString();
    }
}

TEST_F(ControlTest, PostedMessageIsSequencedAndDeduplicatedByClientId) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    const QString conversationId = avaBenGroup(ava);
    // The client id marks a retry: two posts with the same id count as one message.
    const QJsonObject body{{u"conversationId"_s, conversationId},
                           {u"senderUserNo"_s, ava.userNo},
                           {u"text"_s, u"Hello"_s},
                           {u"clientMessageId"_s, u"5f1c3a2e-8d4b-4a7e-9c1d-2b3a4c5d6e7f"_s}};
    const auto first = server->dev("POST", u"/__dev/messages"_s, body).data().toObject();
    const auto again = server->dev("POST", u"/__dev/messages"_s, body).data().toObject();
    // The repeat returns the stored message and flags it, so a client that missed the first answer
    // still learns the id.
    EXPECT_EQ(again.value(u"messageId"_s), first.value(u"messageId"_s));
    EXPECT_TRUE(again.value(u"deduplicated"_s).toBool());
    auto next = body;
    // Without a client id, the same text from the same sender is a new message.
    next.remove(u"clientMessageId"_s);
    const auto second = server->dev("POST", u"/__dev/messages"_s, next).data().toObject();
    // A step of exactly one also shows that the repeat used up no number: if the first post got 8,
    // the repeat adds nothing and this one gets 9.
    EXPECT_EQ(second.value(u"conversationSeq"_s).toInteger(), first.value(u"conversationSeq"_s).toInteger() + 1);
    // Her own message leaves her unread count as it was.
    const auto cards = server->get(u"/api/spaces"_s, ava.accessToken).data().toArray();
    // Three is the count from the demo data, unchanged after two new messages of her own.
    EXPECT_EQ(findByField(cards, u"group.title"_s, u"Ava & Ben"_s).value(u"group"_s).toObject().value(u"unreadCount"_s).toInt(), 3);
}

} // namespace
} // namespace plix::test
