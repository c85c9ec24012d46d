// The HTTP client on QtNetwork against a local plix-devserver.
#include "core/async/single_flight.h"
#include "core/env/api_response.h"
#include "core/http/app_http_client.h"
#include "core/http/message_send_http_client.h"
#include "core/http/qt_network_transport.h"
#include "core/time/manual_clock.h"
#include "fake_session.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Records what goes over the wire, then sends it for real.
class RecordingTransport final : public HttpTransport {
public:
    QtNetworkTransport network;
    QList<TransportRequest> sent;

    QCoro::Task<TransportResponse> send(TransportRequest request) override {
        // Recorded before the move below, which gives the request away. A replay comes through
        // here again and adds its own entry.
        sent << request;
        return network.send(std::move(request));
    }
};

// The session controller's part the client relies on: tokens from a real
// sign-in and a single-flight refresh through the service's refresh endpoint.
class ServiceSession final : public HttpSession {
public:
    // Not owned, and set after construction: the client is built from this session, and the
    // session needs the client to refresh. It must be set before the first request that can meet a
    // 401.
    HttpClient *client = nullptr;
    QString access;
    QString refreshToken;
    QString user;
    int refreshCount = 0;

    QString accessToken() const override { return access; }
    QString userNo() const override { return user; }
    // Callers that arrive while a refresh is running share its one POST, so refreshCount counts
    // POSTs and not the requests waiting on them.
    QCoro::Task<> refreshSession() override {
        return flight_.run([this]() -> QCoro::Task<> {
            ++refreshCount;
            // Without skipAuthRefresh, a 401 on this call would start a refresh from inside the
            // refresh and wait on itself. sensitiveResponse keeps the new tokens away from the
            // response observer.
            RequestOptions options{.body = QJsonObject{{u"refreshToken"_s, refreshToken}},
                                   .skipAuthRefresh = true,
                                   .sensitiveResponse = true};
            // Named operands: GCC 12 mishandles temporaries inside co_await.
            const QString path = u"/api/auth/refresh-access-token"_s;
            const QJsonValue data = co_await client->post(path, std::move(options));
            // Both tokens are taken from the same answer. If the post throws, neither is assigned
            // and the old pair stays.
            access = data[u"accessToken"_s].toString();
            refreshToken = data[u"refreshToken"_s].toString();
        });
    }

private:
    SingleFlight<void> flight_;
};

// Counts every tracked event without looking at its name or data. The tests expect none for
// requests that succeed or are dropped, and one for a request that fails.
class CountingSink final : public AnalyticsSink {
public:
    int failures = 0;
    void track(const QString &, const QJsonObject &) override { ++failures; }
};

class HttpIntegrationTest : public ::testing::Test {
protected:
    test::DevServerFixture server;
    RecordingTransport transport;
    ManualClock clock;
    GroupRequestContext groupContext;
    AuthErrorHandler authErrorHandler;
    CountingSink analytics;
    int authErrors = 0;
    QString origin;

    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        // Request paths start with a slash, so the origin is kept without a path or trailing
        // slash.
        origin = server.origin().toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
        authErrorHandler.onUnauthorized = [this] { ++authErrors; };
    }

    // The client gets plain pointers to the fixture's members, the session and the groups, so all
    // of them must outlive it. Each test declares its session and groups before the client, which
    // destroys the client first.
    std::unique_ptr<HttpClient> makeClient(HttpSession &session, AccountGroupContext &groups) {
        return createAppHttpClient({.transport = &transport,
                                    .session = &session,
                                    .groups = &groups,
                                    .authErrorHandler = &authErrorHandler,
                                    .analytics = &analytics,
                                    .clock = &clock,
                                    .apiBaseUrl = [this] { return origin; },
                                    .baseQuery = [] { return QueryParams{{u"cardCatalog"_s, 5}}; }});
    }

    // Makes the server misbehave for requests under pathPrefix, with times limiting how many are
    // hit. The ASSERT leaves only this helper: a refused fault marks the test as failed, but its
    // body runs on.
    void injectFault(const QJsonObject &fault) {
        const test::DevResponse answer = server.dev("POST", u"/__dev/faults"_s, fault);
        ASSERT_EQ(answer.httpStatus, 200) << answer.message().toStdString();
    }
};

TEST_F(HttpIntegrationTest, ConcurrentUnauthorizedRequestsShareOneRefreshAndReplayWithTheNewToken) {
    const test::SignedInUser user = server.signIn(u"ada@example.test"_s);
    ASSERT_FALSE(user.userNo.isEmpty());
    ServiceSession session;
    session.access = user.accessToken;
    session.refreshToken = user.refreshToken;
    session.user = user.userNo;
    AccountGroupContext groups(groupContext, [this] { return origin; }, session);
    const auto client = makeClient(session, groups);
    session.client = client.get();
    // Two faults cover exactly the two first sends, so both replays get a real answer.
    injectFault({{u"pathPrefix"_s, u"/api/me/profile"_s}, {u"method"_s, u"GET"_s}, {u"httpStatus"_s, 401},
                 {u"times"_s, 2}});

    auto first = client->get(u"/api/me/profile"_s);
    auto second = client->get(u"/api/me/profile"_s);
    const QJsonValue a = test::await(std::move(first));
    const QJsonValue b = test::await(std::move(second));
    EXPECT_TRUE(a.isObject());
    EXPECT_TRUE(b.isObject());
    EXPECT_EQ(session.refreshCount, 1);
    EXPECT_NE(session.access, user.accessToken);
    // The refresh POST passes through the same transport, so the sends are filtered by path. Four
    // remain: two with the old token, then two replays with the new one.
    QList<QByteArray> profileTokens;
    for (const TransportRequest &request : std::as_const(transport.sent)) {
        if (request.url.contains(u"/api/me/profile"_s))
            profileTokens << request.headers.value("Authorization");
    }
    const QByteArray fresh = "Bearer " + session.access.toUtf8();
    ASSERT_EQ(profileTokens.size(), 4);
    EXPECT_EQ(profileTokens.mid(2), (QList<QByteArray>{fresh, fresh}));
    EXPECT_EQ(authErrors, 0);
    EXPECT_EQ(analytics.failures, 0);
}

// The server rejects the made-up token, and the refresh does not change it, so there is nothing to
// replay with. The 401 reaches the caller after one refresh, one auth error and one tracked
// failure.
TEST_F(HttpIntegrationTest, RefreshThatKeepsTheTokenRaisesAuthErrorOnce) {
    test::FakeSession session; // its refresh leaves the token as it is
    session.token = u"aaaa.bbbb.cccc"_s;
    session.user = u"u-gone"_s;
    AccountGroupContext groups(groupContext, [this] { return origin; }, session);
    const auto client = makeClient(session, groups);
    try {
        test::await(client->get(u"/api/me/profile"_s));
        ADD_FAILURE() << "a bad token was accepted";
    } catch (const ApiResponseError &error) {
        EXPECT_EQ(error.httpStatus(), 401);
    }
    EXPECT_EQ(session.refreshCount, 1);
    EXPECT_EQ(authErrors, 1);
    EXPECT_EQ(analytics.failures, 1);
}

TEST_F(HttpIntegrationTest, AnswerArrivingAfterTheAccountChangedIsDroppedUnobserved) {
    const test::SignedInUser user = server.signIn(u"ada@example.test"_s);
    test::FakeSession session;
    session.token = user.accessToken;
    session.user = user.userNo;
    AccountGroupContext groups(groupContext, [this] { return origin; }, session);
    // Gives the first account something to lose: an entry for conversation c1 that a wrongly
    // observed answer would wipe.
    groups.observeGroupResources(QJsonObject{
        {u"conversationId"_s, u"c1"_s},
        {u"collaborationGroup"_s, QJsonObject{{u"groupNo"_s, u"G1"_s}, {u"membershipGeneration"_s, 2}}}});
    const auto client = makeClient(session, groups);
    // Holds the answer back for 300 ms, so the session can change on the lines after the request
    // while it is still out.
    injectFault({{u"pathPrefix"_s, u"/api/me/profile"_s}, {u"delayMs"_s, 300}, {u"times"_s, 1}});

    auto request = client->get(u"/api/me/profile"_s);
    session.user = u"someone-else"_s;
    session.token = u"other"_s;
    try {
        test::await(std::move(request));
        ADD_FAILURE() << "the first account's answer was applied";
    } catch (const ScopeChangedError &error) {
        EXPECT_EQ(error.message(), u"Request context changed"_s);
    }
    // Observing under the new scope would have emptied the first account's tables.
    session.user = user.userNo;
    // G1 and 2 are the groupNo and membershipGeneration observed before the request, so the first
    // account's entry has survived.
    EXPECT_EQ(groups.captureGroupWriteContext(u"c1"_s), u"G1:2:1"_s);
    EXPECT_EQ(analytics.failures, 0);
}

// The server's 60-second delay is real time, while the send timeout runs on the manual clock.
// Moving that clock ends the send at once, with no real waiting.
TEST_F(HttpIntegrationTest, SendHeldPastThirtySecondsTimesOut) {
    class AlwaysActive final : public AppActivity {
    public:
        bool isActive() const override { return true; }
    } activity;
    const test::SignedInUser user = server.signIn(u"ada@example.test"_s);
    test::FakeSession session;
    session.token = user.accessToken;
    session.user = user.userNo;
    AccountGroupContext groups(groupContext, [this] { return origin; }, session);
    const auto client = makeClient(session, groups);
    const auto sendClient = createMessageSendHttpClient(*client, clock, activity);
    injectFault({{u"pathPrefix"_s, u"/api/im/messages/send"_s}, {u"delayMs"_s, 60'000}, {u"times"_s, 1}});

    auto send = sendClient->post(u"/api/im/messages/send"_s, {.body = QJsonObject{{u"conversationId"_s, u"c1"_s}}});
    // The request must be on its way and its events handled before the clock moves; time that
    // passes before the timeout is armed would not count towards it.
    ASSERT_TRUE(test::waitUntil([&] { return !transport.sent.isEmpty(); }));
    test::drainEvents();
    clock.advance(kMessageSendTimeoutMs);
    try {
        test::await(std::move(send));
        ADD_FAILURE() << "the held send did not time out";
    } catch (const MessageSendTimeoutError &error) {
        EXPECT_EQ(error.message(), u"Message send timed out"_s);
    }
}

TEST_F(HttpIntegrationTest, TransportFailuresNeverQuoteTheUrlAndAbortsStopTheReply) {
    QtNetworkTransport network;
    // Taken before the stop, so it names a port that was open a moment ago and now refuses
    // connections.
    QUrl closed = server.origin();
    server.stop();
    // The otp in the query is there to be found: an error message that quoted the URL would
    // contain it.
    TransportRequest refused{HttpMethod::Get, closed.toString() + u"/api/auth/x?otp=123456"_s, {}, {}, {}};
    try {
        test::await(network.send(std::move(refused)));
        ADD_FAILURE() << "a closed port answered";
    } catch (const NetworkError &error) {
        EXPECT_FALSE(error.message().contains(u"otp"_s)) << error.message().toStdString();
        EXPECT_FALSE(error.message().contains(u"127.0.0.1"_s)) << error.message().toStdString();
    }

    ASSERT_TRUE(server.start());
    injectFault({{u"pathPrefix"_s, u"/api/launch"_s}, {u"delayMs"_s, 60'000}, {u"times"_s, 1}});
    AbortController controller;
    // The origin is read again because the restarted server need not have the earlier one.
    TransportRequest held{HttpMethod::Get, server.origin().toString(QUrl::StripTrailingSlash) + u"/api/launch"_s,
                          {}, {}, controller.signal()};
    auto pending = network.send(std::move(held));
    // Lets the request get under way, so the abort meets a reply in progress.
    test::drainEvents();
    controller.abort(TimeoutError(u"gave up"_s));
    // The reason given to abort is the error the send ends with. The 2000 ms limit is far below
    // the 60-second delay, so the server's answer cannot be what ends the wait.
    EXPECT_THROW(test::await(std::move(pending), 2000), TimeoutError);
}

} // namespace
} // namespace plix
