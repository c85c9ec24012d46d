/*
 * Drives the cards API through a real HttpClient whose transport and clock are fakes, so nothing
 * leaves the process. A test sets the transport's answer, awaits a read or an action, then
 * compares the recorded requests, the parsed answer or the error text. Bad input has to fail
 * before anything is sent, while bad answers fail after the request. The token and the refresh
 * counter are shared with the client's callbacks, which is how the tests tell a replayed call from
 * one sent once.
 */
#include "core/cards/cards_api.h"

#include "core/http/http_client.h"
#include "core/time/manual_clock.h"

#include "core/http/fake_transport.h"
#include "support/await.h"
#include "card_json.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

class CardsApiTest : public ::testing::Test {
protected:
    FakeTransport transport;
    ManualClock clock;
    QString token = u"t1"_s;
    int refreshes = 0;

    // Runs during member initialisation, so the transport, clock and token it captures have to be
    // declared above it. The API below refers to this client and is declared after it, so it is
    // also destroyed first.
    std::unique_ptr<HttpClient> http = [this] {
        HttpClientConfig c;
        c.baseUrl = [] { return u"https://api.test"_s; };
        c.transport = &transport;
        c.clock = &clock;
        // Reads the member each time it is called, so a request built after a refresh carries t2
        // without rebuilding the client.
        c.getContext = [this] { return RequestContext{token, std::nullopt}; };
        c.refreshAuth = [this]() -> QCoro::Task<> {
            ++refreshes;
            token = u"t2"_s;
            co_return;
        };
        return createHttpClient(c);
    }();
    std::unique_ptr<CardsApi> api = createCardsApi(*http);

    // Turns a failed call into its message so that a test can compare it in one line. A call that
    // succeeds gives "(none)", so comparing unequal to that text means "failed, whatever the
    // wording". Exceptions other than Error pass through and fail the test.
    static QString failureOf(auto task) {
        try {
            (void)test::await(std::move(task));
        } catch (const Error &error) {
            return error.message();
        }
        return u"(none)"_s;
    }

    // The rest of the action is fixed, so a test that changes opId knows the id alone decides
    // whether the call is accepted.
    static QJsonObject action(const QString &opId) {
        QJsonObject a = json(R"({"type":"reminder.setStatus","args":{"taskId":4,"status":"PAUSED"}})").toObject();
        a.insert(u"opId"_s, opId);
        return a;
    }
};

const char *kHidden = R"({"hidden":true})";

TEST_F(CardsApiTest, StateReadPostsIdsAndSkipsInvalidItems) {
    transport.respond = [](const TransportRequest &) {
        // Of these four items m1 alone survives: m2 carries null data instead of a card, the third
        // has an empty id and the fourth has none.
        return FakeTransport::ok(R"({"cards":[{"messageId":"m1","attachedCard":{"hidden":true}},
            {"messageId":"m2","attachedCard":{"data":null}},{"messageId":"","attachedCard":{"hidden":true}},
            {"attachedCard":{"hidden":true}}]})");
    };
    const CardStateAnswer answer = test::await(api->readState(u"c/1"_s, {u"m1"_s, u"m2"_s}, {}));
    ASSERT_EQ(transport.sent.size(), 1);
    // The slash in the id has to travel as %2F, or c/1 would become two path segments. Comparing
    // the fully encoded path keeps that escape visible.
    EXPECT_EQ(QUrl(transport.sent[0].url).path(QUrl::FullyEncoded), u"/api/im/conversations/c%2F1/cards/state"_s);
    EXPECT_EQ(QJsonDocument::fromJson(transport.sent[0].body.value_or(QByteArray())).object(), json(R"({"messageIds":["m1","m2"]})"));
    ASSERT_EQ(answer.cards.size(), 1) << "deferred and unnamed items are skipped";
    EXPECT_EQ(answer.cards[0].messageId, u"m1"_s);
    EXPECT_EQ(answer.cards[0].attachedCard, json(kHidden).toObject());
}

TEST_F(CardsApiTest, RequestsAndAnswersThatDoNotFit) {
    transport.respond = [](const TransportRequest &) { return FakeTransport::ok(R"({"cards":{}})"); };
    // Builds m0 to m20, 21 ids, which is refused as too many; the empty list is refused with the
    // same message.
    QStringList tooMany;
    for (int i = 0; i < 21; ++i)
        tooMany << u"m%1"_s.arg(i);
    EXPECT_EQ(failureOf(api->readState(u"c1"_s, {}, {})), u"Invalid card state request"_s);
    EXPECT_EQ(failureOf(api->readState(u"c1"_s, tooMany, {})), u"Invalid card state request"_s);
    EXPECT_EQ(failureOf(api->act(u"c1"_s, u"m1"_s, action(u"not-a-uuid"_s), {})), u"Invalid card action request"_s);
    // The opId is well formed here, so the refusal comes from the rest of the action and not from
    // the id check.
    QJsonObject navigation = json(R"({"type":"reminder.openCreate"})").toObject();
    navigation.insert(u"opId"_s, u"0b7f4c8e-7a51-4a57-9f53-9ea3b2a5a3e1"_s);
    EXPECT_EQ(failureOf(api->act(u"c1"_s, u"m1"_s, navigation, {})), u"Invalid card action request"_s);
    EXPECT_TRUE(transport.sent.isEmpty()) << "refused before sending";
    // This request is valid and does go out; the failure comes from "cards" being an object where
    // a list is needed.
    EXPECT_EQ(failureOf(api->readState(u"c1"_s, {u"m1"_s}, {})), u"Invalid card state response"_s);
    transport.respond = [](const TransportRequest &) { return FakeTransport::ok(R"({"ok":true})"); };
    EXPECT_EQ(failureOf(api->act(u"c1"_s, u"m1"_s, action(u"0b7f4c8e-7a51-4a57-9f53-9ea3b2a5a3e1"_s), {})),
              u"Invalid card action response"_s);
    // A refusal code in a successful response is returned as a value and not thrown, so the caller
    // reads it from the answer.
    transport.respond = [](const TransportRequest &) { return FakeTransport::ok(R"({"code":"read_only"})"); };
    const auto refused = test::await(api->act(u"c1"_s, u"m1"_s, action(u"0b7f4c8e-7a51-4a57-9f53-9ea3b2a5a3e1"_s), {}));
    EXPECT_EQ(refused.code, u"read_only"_s);
    transport.respond = [](const TransportRequest &) { return FakeTransport::ok(R"({"code":"cards_disabled"})"); };
    EXPECT_EQ(test::await(api->readState(u"c1"_s, {u"m1"_s}, {})).code, u"cards_disabled"_s);
}

TEST_F(CardsApiTest, ActionIsNotReplayedAfterATokenRefresh) {
    // Answers 401 every time, so even a call that is replayed with the new token still ends in a
    // failure.
    transport.respond = [](const TransportRequest &) { return FakeTransport::json(401, R"({"code":401,"message":"no"})"); };
    const QString opId = u"0b7f4c8e-7a51-4a57-9f53-9ea3b2a5a3e1"_s;
    EXPECT_NE(failureOf(api->act(u"c1"_s, u"m 1"_s, action(opId), {})), u"(none)"_s);
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(transport.sent.size(), 1) << "the same opId is never sent twice on its own";
    EXPECT_EQ(QUrl(transport.sent[0].url).path(QUrl::FullyEncoded), u"/api/im/conversations/c1/cards/m%201/actions"_s);
    EXPECT_EQ(QJsonDocument::fromJson(transport.sent[0].body.value_or(QByteArray())).object().value(u"opId"_s).toString(), opId);
    // A state read is replayed with the new token.
    transport.sent.clear();
    // Puts the old token back so that the refresh has something to change again.
    token = u"t1"_s;
    EXPECT_NE(failureOf(api->readState(u"c1"_s, {u"m1"_s}, {})), u"(none)"_s);
    // The first attempt plus one replay. The second 401 ends the call instead of starting another
    // round.
    EXPECT_EQ(transport.sent.size(), 2);
}

TEST_F(CardsApiTest, EveryCallTimesOutAfterFifteenSeconds) {
    // No answer is set, so the request stays pending. The task starts running when it is called,
    // so its time limit is already counting before the clock moves.
    auto read = api->readState(u"c1"_s, {u"m1"_s}, {});
    clock.advance(kCardRequestTimeoutMs - 1);
    ASSERT_EQ(transport.pending.size(), 1);
    EXPECT_FALSE(transport.pending[0]->request.signal.aborted());
    clock.advance(1);
    EXPECT_EQ(failureOf(std::move(read)), u"Card request timed out"_s);
}

} // namespace
