/*
 * Runs the client built by createAppHttpClient over a fake transport and session, with the real
 * group context behind it. On the way out a request picks up the token, the locale and, where they
 * apply, the group and capability headers. On the way back the answer is first checked against the
 * scope it was sent in, and then feeds the group observations. A failure that cannot be recovered
 * goes to the auth handler and the analytics sink. Tests change the session or the origin while a
 * request is pending to imitate a switch.
 */
#include "core/http/app_http_client.h"

#include "core/env/api_response.h"

#include "core/time/manual_clock.h"
#include "fake_session.h"
#include "fake_transport.h"
#include "support/await.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::FakeSession;
using test::FakeTransport;

// Keeps the events in the order they arrive, so tests can check both their number and their
// contents.
class RecordingSink final : public AnalyticsSink {
public:
    QList<std::pair<QString, QJsonObject>> events;
    void track(const QString &event, const QJsonObject &properties) override { events.append({event, properties}); }
};

class AppHttpClientTest : public ::testing::Test {
protected:
    FakeTransport transport;
    FakeSession session;
    GroupRequestContext groupContext;
    // Read through the lambdas below whenever it is needed, so assigning to it in the middle of a
    // test acts as an environment switch for the client and the groups alike.
    QString origin = u"https://api.test"_s;
    AccountGroupContext groups{groupContext, [this] { return origin; }, session};
    AuthErrorHandler authErrorHandler;
    RecordingSink analytics;
    ManualClock clock;
    // Declared last because it takes the addresses of the members above; it is then also destroyed
    // before them.
    std::unique_ptr<HttpClient> client = createAppHttpClient({.transport = &transport,
                                                              .session = &session,
                                                              .groups = &groups,
                                                              .authErrorHandler = &authErrorHandler,
                                                              .analytics = &analytics,
                                                              .clock = &clock,
                                                              .apiBaseUrl = [this] { return origin; },
                                                              .baseQuery = [] { return QueryParams(); },
                                                              .displayLocale = [] { return u"ko-KR"_s; }});

    void SetUp() override {
        session.token = u"tA"_s;
        session.user = u"uA"_s;
        // The token and user are set first, since an observation belongs to the origin and user of
        // the moment. From here c1 stands for group G1 with membership generation 3 and runtime
        // generation 4, written as G1:3:4 in the header.
        groups.observeGroupResources(QJsonDocument::fromJson(R"({"conversationId":"c1",
            "collaborationGroup":{"groupNo":"G1","membershipGeneration":3,"runtimeGeneration":4}})")
                                         .object());
    }
};

TEST_F(AppHttpClientTest, WritesCarryGroupContextAndFlaggedPathsCarryCapabilities) {
    transport.respond = [](const TransportRequest &) { return FakeTransport::ok(); };
    // A write finds its conversation in the path, the body or the query, and a group header set by
    // the caller (G1:2:4) is not replaced. The GET on c1 gets none although c1 is known.
    // Capability paths match whole segments: /api/spaces?x=1 and /api/spaces/s1 count,
    // /api/spacesuggest does not.
    const struct {
        HttpMethod method;
        QString path;
        RequestOptions options;
        QByteArray groupHeader;
        bool capabilities;
    } cases[] = {
        {HttpMethod::Get, u"/api/im/conversations/c1"_s, {}, {}, false},
        {HttpMethod::Post, u"/api/im/conversations/c1/read"_s, {}, "G1:3:4", false},
        {HttpMethod::Post, u"/api/im/messages/send"_s, {.body = QJsonObject{{u"conversationId"_s, u"c1"_s}}},
         "G1:3:4", false},
        {HttpMethod::Delete, u"/api/x"_s, {.query = {{u"conversationId"_s, u"c1"_s}}}, "G1:3:4", false},
        {HttpMethod::Post, u"/api/im/messages/send"_s,
         {.body = QJsonObject{{u"conversationId"_s, u"c1"_s}}, .headers = {{"X-Plix-Group-Context", "G1:2:4"}}},
         "G1:2:4", false},
        {HttpMethod::Get, u"/api/spaces"_s, {}, {}, true},
        {HttpMethod::Post, u"/api/spaces?x=1"_s, {}, {}, true},
        {HttpMethod::Post, u"/api/spaces/s1"_s, {}, {}, true},
        {HttpMethod::Post, u"/api/spacesuggest"_s, {}, {}, false},
        {HttpMethod::Post, u"/api/auth/refresh-access-token"_s, {}, {}, true},
        {HttpMethod::Post, u"/api/authx"_s, {}, {}, false},
    };
    for (const auto &c : cases) {
        test::await(client->request(c.method, c.path, c.options));
        // The transport answers at once here, so the last request sent is the one of this row.
        const HttpHeaders &sent = transport.sent.last().headers;
        EXPECT_EQ(sent.value("X-Plix-Group-Context"), c.groupHeader) << c.path.toStdString();
        EXPECT_EQ(sent.contains("X-Plix-Direct-Ai"), c.capabilities) << c.path.toStdString();
        EXPECT_EQ(sent.contains("X-Plix-Agent-Settings"), c.capabilities) << c.path.toStdString();
        EXPECT_EQ(sent.value("Authorization"), "Bearer tA");
        EXPECT_EQ(sent.value("X-Plix-Locale"), "ko-KR");
    }
}

TEST_F(AppHttpClientTest, AnswerAfterAccountSwitchIsDroppedAndNeverObserved) {
    // No respond function is set, so the request waits in transport.pending, already sent for user
    // A.
    auto request = client->get(u"/api/spaces"_s);
    session.user = u"uB"_s; // user B signed in meanwhile
    session.token = u"tB"_s;
    // The answer names a group on purpose: if it were observed, c7 would become known.
    transport.pending.first()->reply.resolve(FakeTransport::ok(R"({"conversationId":"c7",
        "collaborationGroup":{"groupNo":"G7","membershipGeneration":1}})"));
    try {
        test::await(std::move(request));
        ADD_FAILURE() << "the answer of user A was applied";
    } catch (const ScopeChangedError &error) {
        EXPECT_EQ(error.message(), u"Request context changed"_s);
    }
    // Asked once as user B and once as user A, so the dropped answer is shown to have reached
    // neither scope.
    EXPECT_EQ(groups.captureGroupWriteContext(u"c7"_s), std::nullopt);
    session.user = u"uA"_s;
    EXPECT_EQ(groups.captureGroupWriteContext(u"c7"_s), std::nullopt);
    // A change of scope is no request failure and must not be reported as one.
    EXPECT_TRUE(analytics.events.isEmpty());
}

TEST_F(AppHttpClientTest, EnvironmentSwitchAlsoChangesTheScope) {
    bool callerCurrent = true;
    auto request = client->post(u"/x"_s, {.isContextCurrent = [&] { return callerCurrent; }});
    // The caller's check still says true here, so the new origin alone must cause the refusal.
    origin = u"https://other.test"_s;
    transport.pending.first()->reply.resolve(FakeTransport::ok());
    EXPECT_THROW(test::await(std::move(request)), ScopeChangedError);

    // Restored before the second request, which therefore starts and ends in the same scope and
    // can fail on the caller's check alone.
    origin = u"https://api.test"_s;
    auto second = client->post(u"/x"_s, {.isContextCurrent = [&] { return callerCurrent; }});
    callerCurrent = false; // the caller's own check still counts
    // The answered first request stays in the list, so the second one is the last entry.
    transport.pending.last()->reply.resolve(FakeTransport::ok());
    EXPECT_THROW(test::await(std::move(second)), ScopeChangedError);
}

TEST_F(AppHttpClientTest, SuccessfulAnswersFeedTheGroupObservations) {
    // The conversation sits inside an items array, so the observation has to search the answer and
    // not just its top level. A GET is enough to teach the context, though it carries no group
    // header itself.
    transport.respond = [](const TransportRequest &) {
        return FakeTransport::ok(R"({"items":[{"conversationId":"c2","spaceNo":"s2",
            "collaborationGroup":{"groupNo":"G2","membershipGeneration":5,"runtimeGeneration":1}}]})");
    };
    test::await(client->get(u"/api/spaces"_s));
    EXPECT_EQ(groups.captureGroupWriteContext(u"c2"_s), u"G2:5:1"_s);
    // The scope is the origin and the user joined by "|". It is returned for c2, which the answer
    // named and the predicate accepts; c3 is neither.
    EXPECT_EQ(groups.getReminderWriteScope(u"c2"_s, [](const QString &id) { return id == u"c2"; }),
              u"https://api.test|uA"_s);
    EXPECT_EQ(groups.getReminderWriteScope(u"c3"_s, [](const QString &id) { return id == u"c2"; }), std::nullopt);
}

TEST_F(AppHttpClientTest, UnrecoverableUnauthorizedSignsOutAndReportsOnce) {
    int signOuts = 0;
    authErrorHandler.onUnauthorized = [&] { ++signOuts; };
    // Every answer is a 401 and the fake refresh leaves the token unchanged, so the refresh cannot
    // rescue the request.
    transport.respond = [](const TransportRequest &) { return FakeTransport::json(401, R"({"code":401,"message":"x"})"); };
    EXPECT_THROW(test::await(client->get(u"/api/im/conversations/42/messages"_s)), ApiResponseError);
    EXPECT_EQ(session.refreshCount, 1);
    EXPECT_EQ(signOuts, 1);
    // The refresh in between must not add a second event for the same request.
    ASSERT_EQ(analytics.events.size(), 1);
    EXPECT_EQ(analytics.events.first().first, u"app_api_request_fail"_s);
    // The reported path has its id replaced: 42 becomes :id.
    EXPECT_EQ(analytics.events.first().second.value(u"endpoint"_s), u"/api/im/conversations/:id/messages"_s);
    EXPECT_EQ(analytics.events.first().second.value(u"http_status"_s), 401);
}

} // namespace
} // namespace plix
