/*
 * Checks the pins client against a fake transport: the request it sends for a change, the snapshot
 * it reads from an answer, and the error a failed call ends with. A test sets the transport's
 * response, calls the API through a real HttpClient and awaits the result. The timeout is driven
 * by the manual clock, so no real time passes.
 */
#include "core/pins/island_pins_api.h"

#include "core/http/http_client.h"
#include "core/http/fake_transport.h"
#include "core/time/manual_clock.h"
#include "support/await.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::FakeTransport;

class IslandPinsApiTest : public ::testing::Test {
protected:
    // The client is given pointers to the transport and the clock, and the API is built on the
    // client. This order creates each one before it is needed and destroys it after its users.
    FakeTransport transport;
    ManualClock clock;
    std::unique_ptr<HttpClient> http = createHttpClient({
        .baseUrl = [] { return u"https://api.plix.test"_s; },
        .transport = &transport,
        .getContext = [] { return RequestContext{u"token"_s, std::nullopt}; },
        .clock = &clock,
    });
    std::unique_ptr<IslandPinsApi> api = createIslandPinsApi(*http);

    // The failure a call ends with, as "name: message (status)".
    std::string failureOf(QCoro::Task<IslandPinsSnapshot> task) {
        // The handler with a status comes first; the general one would otherwise take these errors
        // too and lose the status.
        try {
            test::await(std::move(task));
        } catch (const IslandPinsRequestError &e) {
            return (e.name() + u": "_s + e.message() + u" ("_s + QString::number(e.httpStatus()) + u")"_s).toStdString();
        } catch (const Error &e) {
            return (e.name() + u": "_s + e.message()).toStdString();
        }
        return "no failure";
    }
};

TEST_F(IslandPinsApiTest, UpdateSendsTheChangeToTheEncodedConversationAndReadsTheSnapshot) {
    transport.respond = [](const TransportRequest &) {
        return FakeTransport::ok(R"({"revision":3,"pinned":{"c/1":1712000000000,"c2":0}})");
    };
    const IslandPinsSnapshot snapshot = test::await(api->update(u"c/1"_s, {true, 2}));
    // The values beside the ids do not appear in the snapshot, and an id with the value 0 still
    // counts as pinned.
    EXPECT_EQ(snapshot, (IslandPinsSnapshot{3, {u"c/1"_s, u"c2"_s}}));
    ASSERT_EQ(transport.sent.size(), 1);
    EXPECT_EQ(transport.sent[0].method, HttpMethod::Put);
    // The slash in "c/1" is encoded, so the id remains a single path segment.
    EXPECT_EQ(transport.sent[0].url, u"https://api.plix.test/api/me/island-pins/c%2F1"_s);
    EXPECT_EQ(QJsonDocument::fromJson(*transport.sent[0].body).object(),
              (QJsonObject{{u"pinned"_s, true}, {u"expectedRevision"_s, 2}}));
}

// The 409 row takes its message from the body, and the 404 row keeps its status although the body
// is not JSON. The last two rows are answered with 200 but carry a negative revision or a value of
// true beside an id, and must fail too; they expect only the status, leaving the wording open.
TEST_F(IslandPinsApiTest, FailuresCarryTheStatusTheyGot) {
    const struct {
        int status;
        const char *body;
        const char *expected;
    } cases[] = {
        {409, R"({"code":409,"message":"Your pins changed on another device.","data":null})",
         "IslandPinsRequestError: Your pins changed on another device. (409)"},
        {404, "<html>not here</html>", "IslandPinsRequestError: Response body is not valid JSON (404)"},
        {200, R"({"code":0,"message":"","data":{"revision":-1,"pinned":{}}})", "(200)"},
        {200, R"({"code":0,"message":"","data":{"revision":1,"pinned":{"c1":true}}})", "(200)"},
    };
    for (const auto &c : cases) {
        transport.respond = [&c](const TransportRequest &) { return FakeTransport::json(c.status, c.body); };
        const std::string failure = failureOf(api->read(plix::ReadFreshness::Newer));
        EXPECT_NE(failure.find(c.expected), std::string::npos) << failure;
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // error's name.
        EXPECT_EQ(failure.rfind("IslandPinsRequestError", 0), 0u) << failure;
    }
}

TEST_F(IslandPinsApiTest, UnansweredRequestTimesOutAfterFifteenSeconds) {
    auto reading = api->read(plix::ReadFreshness::Newer);
    // Lets the request go out and its timer start before the clock moves.
    test::drainEvents();
    clock.advance(kIslandPinsRequestTimeoutMs - 1);
    // One millisecond short of the limit, an early timeout would show up here.
    test::drainEvents();
    EXPECT_FALSE(reading.isReady());
    clock.advance(1);
    EXPECT_EQ(failureOf(std::move(reading)), "TimeoutError: Island pins request timeout");
}

} // namespace
} // namespace plix
