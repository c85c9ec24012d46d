/*
 * Drives an HttpClient against a fake transport and a manual clock, so no test here needs a
 * network or waits for a real deadline. The callbacks built by config() read the fixture's token
 * and locale and append to its lists, so a test steers the client by assigning fields and judges
 * it by what the lists hold afterwards. With transport.respond set a request is answered at once;
 * otherwise it waits in transport.pending until the test resolves its reply. A refresh also waits,
 * for refreshGate, which lets a test hold several requests at the same point.
 */
#include "core/http/http_client.h"

#include "core/async/single_flight.h"
#include "core/env/api_response.h"
#include "core/time/manual_clock.h"
#include "fake_transport.h"
#include "support/await.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::FakeTransport;

class HttpClientTest : public ::testing::Test {
protected:
    FakeTransport transport;
    ManualClock clock;
    // The client reads this through getContext, so assigning it in the middle of a test acts like
    // a sign-in or a refresh made elsewhere.
    QString token = u"t1"_s;
    std::optional<QString> locale;
    QList<SettledRequest> records;
    QList<int> authErrors;
    QList<QString> observedPaths;
    int refreshCalls = 0;
    Deferred<> refreshGate; // a refresh completes when the test resolves this
    // What the refresh installs as the token. Setting it equal to the current token plays a
    // refresh that succeeds but changes nothing.
    QString refreshedToken = u"t2"_s;
    SingleFlight<void> refreshFlight;

    // Returns a fresh value, so a test can replace one hook and build its own client while the
    // other callbacks still reach this fixture.
    HttpClientConfig config() {
        HttpClientConfig c;
        // The base ends in a slash and the request paths start with one; the URLs expected below
        // contain just one at the seam.
        c.baseUrl = [] { return u"https://api.test/"_s; };
        c.transport = &transport;
        c.clock = &clock;
        c.getContext = [this] { return RequestContext{token, locale}; };
        c.getBaseQuery = [] { return QueryParams{{u"cardCatalog"_s, 5}, {u"channel"_s, u"dev"_s}}; };
        // Single flight, as the session controller's refresh is.
        c.refreshAuth = [this] {
            return refreshFlight.run([this]() -> QCoro::Task<> {
                // Counted before the wait, so a refresh that never completes still shows up in
                // refreshCalls.
                ++refreshCalls;
                co_await refreshGate;
                // The token changes only after the gate opens; until then a request sees the old
                // one.
                token = refreshedToken;
            });
        };
        c.onAuthError = [this](int status) { authErrors << status; };
        c.onResponse = [this](const QString &path, const QJsonValue &) { observedPaths << path; };
        c.onRequestSettled = [this](const SettledRequest &record) { records << record; };
        return c;
    }

    // Must stay the last field. Its initializer calls config(), which takes the addresses of
    // transport and clock, and members are destroyed in reverse order, so the client goes before
    // everything its callbacks reach.
    std::unique_ptr<HttpClient> client = createHttpClient(config());

    // Runs a request and returns the failure it ends with, or nullptr.
    std::exception_ptr failureOf(QCoro::Task<QJsonValue> task) {
        // Awaiting rethrows what the task failed with, and current_exception keeps its exact type
        // for errorName. The answer of a task that succeeds is dropped.
        try {
            test::await(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    // Gives "name: message" for the client's own Error types and "?" for anything else. The
    // pointer must not be null, because std::rethrow_exception needs an exception to throw.
    static QString errorName(const std::exception_ptr &error) {
        try {
            std::rethrow_exception(error);
        } catch (const Error &e) {
            return e.name() + u": "_s + e.message();
        } catch (...) {
            return u"?"_s;
        }
    }
};

TEST_F(HttpClientTest, SendsMergedQueryJsonBodyAndReturnsData) {
    transport.respond = [](const TransportRequest &) { return FakeTransport::ok(R"({"id":7})"); };
    const QJsonValue data = test::await(client->post(
        u"/api/items"_s, {.query = {{u"channel"_s, u"beta"_s}, {u"q"_s, u"x y"_s}}, .body = QJsonObject{{u"a"_s, 1}}}));
    EXPECT_EQ(data, QJsonValue(QJsonObject{{u"id"_s, 7}}));
    ASSERT_EQ(transport.sent.size(), 1);
    const TransportRequest &sent = transport.sent.first();
    EXPECT_EQ(sent.method, HttpMethod::Post);
    // The base query comes first. The caller's channel=beta takes the place of channel=dev instead
    // of adding a second one, q follows, and its space is written as %20.
    EXPECT_EQ(sent.url, u"https://api.test/api/items?cardCatalog=5&channel=beta&q=x%20y"_s);
    EXPECT_EQ(sent.body, QByteArray(R"({"a":1})"));
    // The observer is given the path as the caller wrote it, without base URL or query.
    EXPECT_EQ(observedPaths, QList<QString>{u"/api/items"_s});
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().outcome, u"success"_s);
    EXPECT_EQ(records.first().httpStatus, 200);
}

TEST_F(HttpClientTest, HeadersLayerStandardThenPreparedThenCaller) {
    transport.respond = [](const TransportRequest &) { return FakeTransport::ok(); };
    HttpClientConfig c = config();
    c.prepareRequest = [](HttpMethod, const QString &, RequestOptions options) {
        HttpHeaders prepared{{"X-Prepared", "p"}, {"Authorization", "prepared"}};
        // The caller's headers are laid over the prepared ones, so the caller wins where both name
        // a header. Overlaying the other way round would let "prepared" replace "mine" in the last
        // row.
        prepared.overlay(options.headers);
        options.headers = prepared;
        return options;
    };
    client = createHttpClient(c);
    const struct {
        const char *name;
        QString token;
        std::optional<QString> locale;
        RequestOptions options;
        HttpHeaders expected;
    } cases[] = {
        {"signed out, no body", u""_s, std::nullopt, {}, {{"X-Prepared", "p"}, {"Authorization", "prepared"}}},
        {"token, locale and body", u"tok"_s, u"ko-KR"_s, {.body = QJsonValue(1), .headers = {{"content-type", "text/x"}}},
         {{"Authorization", "prepared"}, {"X-Plix-Locale", "ko-KR"}, {"content-type", "text/x"}, {"X-Prepared", "p"}}},
        {"caller wins over prepared", u"tok"_s, std::nullopt, {.headers = {{"authorization", "mine"}}},
         {{"authorization", "mine"}, {"X-Prepared", "p"}}},
    };
    for (const auto &c : cases) {
        token = c.token;
        locale = c.locale;
        test::await(client->post(u"/x"_s, c.options));
        // Compares the full header lists, so an extra header fails a row too. In the last row the
        // lower-case "authorization" replaces the standard and the prepared "Authorization", which
        // shows that names match without regard to case.
        EXPECT_EQ(transport.sent.last().headers.entries(), c.expected.entries()) << c.name;
    }
    // The first row passes no body, and the transport must see none at all rather than an empty
    // one.
    EXPECT_FALSE(transport.sent.first().body.has_value());
}

// The check has to cover the finished set of headers: the last row passes none of its own and
// hides its line break in the token, which reaches the request only through the Authorization
// header.
TEST_F(HttpClientTest, AHeaderThatWouldSplitTheRequestIsNeverSent) {
    transport.respond = [](const TransportRequest &) { return FakeTransport::ok(); };
    // The NUL row gives its length, 3, because a plain C string would end at the NUL and the value
    // would shrink to a harmless "a".
    const struct {
        const char *name;
        QString token;
        HttpHeaders headers;
    } cases[] = {
        {"CR LF in a caller's value", u"tok"_s, {{"X-Plix-Group-Context", "G:1:1\r\nX-Evil: 1"}}},
        {"a lone LF", u"tok"_s, {{"X-Note", "a\nb"}}},
        {"NUL", u"tok"_s, {{"X-Note", QByteArray("a\0b", 3)}}},
        {"DEL", u"tok"_s, {{"X-Note", "a\x7f"}}},
        {"a name that is not a token", u"tok"_s, {{"X Evil", "1"}}},
        {"a token with a line break", u"tok\r\nX-Evil: 1"_s, {}},
    };
    for (const auto &c : cases) {
        token = c.token;
        const auto failure = failureOf(client->post(u"/x"_s, {.headers = c.headers}));
        EXPECT_TRUE(errorName(failure).startsWith(u"InvalidHeaderError: "_s)) << c.name;
    }
    // Checked once after the loop: not one of the rows may have reached the transport.
    EXPECT_TRUE(transport.sent.isEmpty());
    token = u"tok"_s;
    // The counterpart of the rows above: a tab and bytes beyond ASCII, here the two UTF-8 bytes of
    // one letter, are allowed, so the check must not simply refuse everything unusual.
    test::await(client->post(u"/x"_s, {.headers = {{"X-Note", "tab\tand UTF-8 \xc3\xa9"}}}));
    EXPECT_EQ(transport.sent.size(), 1);
}

// The kind follows from what could be read. A failure envelope is "biz" on status 200 and "http"
// on 404; a body that cannot be read is "http" on 502 but "malformed" on 200; no response at all
// is "network", with neither status nor code.
TEST_F(HttpClientTest, FailuresAreClassifiedAndReported) {
    const struct {
        const char *name;
        std::function<TransportResponse()> respond;
        QString errorKind;
        std::optional<int> status;
        // Filled only when an envelope supplied a numeric code; the HTTP status is not copied into
        // it, as the 502 row shows.
        std::optional<double> code;
        QString error;
    } cases[] = {
        {"failure envelope on 200", [] { return FakeTransport::json(200, R"({"code":40001,"message":"nope"})"); },
         u"biz"_s, 200, 40001, u"ApiResponseError: nope"_s},
        {"failure envelope on 404", [] { return FakeTransport::json(404, R"({"code":404,"message":"gone"})"); },
         u"http"_s, 404, 404, u"ApiResponseError: gone"_s},
        {"unreadable body on 502", [] { return FakeTransport::json(502, "<html>"); }, u"http"_s, 502, std::nullopt,
         u"SyntaxError: Response body is not valid JSON"_s},
        {"not JSON on 200", [] { return FakeTransport::json(200, "oops"); }, u"malformed"_s, 200, std::nullopt,
         u"SyntaxError: Response body is not valid JSON"_s},
        {"not an envelope on 200", [] { return FakeTransport::json(200, R"({"data":1})"); }, u"malformed"_s, 200,
         std::nullopt, u"Error: Malformed BaseResponse: missing numeric `code`"_s},
        {"no response", []() -> TransportResponse { throw NetworkError(u"Connection refused"_s); }, u"network"_s,
         std::nullopt, std::nullopt, u"NetworkError: Connection refused"_s},
    };
    for (const auto &c : cases) {
        records.clear();
        transport.respond = [&](const TransportRequest &) { return c.respond(); };
        const auto error = failureOf(client->get(u"/api/items/7"_s));
        // Stops here if the request succeeded, since errorName must not be given a null pointer.
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(errorName(error), c.error) << c.name;
        ASSERT_EQ(records.size(), 1) << c.name;
        const SettledRequest &record = records.first();
        EXPECT_EQ(record.method, u"GET"_s);
        EXPECT_EQ(record.path, u"/api/items/7"_s);
        EXPECT_EQ(record.outcome, u"fail"_s);
        EXPECT_EQ(record.errorKind, c.errorKind) << c.name;
        EXPECT_EQ(record.httpStatus, c.status) << c.name;
        EXPECT_EQ(record.errorCode, c.code) << c.name;
        // The record carries the message without the error's name. section cuts at the first ": "
        // only, so "Error: Malformed BaseResponse: missing numeric `code`" still keeps its second
        // colon. A missing message would show as "-".
        EXPECT_EQ(u"X: "_s + record.errorMessage.value_or(u"-"_s), u"X: "_s + c.error.section(u": "_s, 1)) << c.name;
    }
    // Failed answers never reach the response observer, and without a 401 among the rows there is
    // no auth error either.
    EXPECT_TRUE(observedPaths.isEmpty());
    EXPECT_TRUE(authErrors.isEmpty());
}

// The envelope outranks the status: code 0 makes this a success with data 3 although the status is
// 500.
TEST_F(HttpClientTest, SuccessEnvelopeOnErrorStatusIsSuccess) {
    transport.respond = [](const TransportRequest &) { return FakeTransport::json(500, R"({"code":0,"data":3})"); };
    EXPECT_EQ(test::await(client->get(u"/x"_s)), QJsonValue(3));
    EXPECT_EQ(records.first().outcome, u"success"_s);
}

TEST_F(HttpClientTest, ConcurrentUnauthorizedRequestsShareOneRefreshAndReplay) {
    auto first = client->get(u"/a"_s);
    auto second = client->post(u"/b"_s);
    // Both calls have reached the transport before either is awaited, so a task starts running
    // when it is made.
    ASSERT_EQ(transport.pending.size(), 2);
    transport.pending[0]->reply.resolve(FakeTransport::json(401, R"({"code":401,"message":"expired"})"));
    transport.pending[1]->reply.resolve(FakeTransport::json(401, R"({"code":401,"message":"expired"})"));
    // Lets both 401 answers be handled while the gate is still shut, so that both requests meet in
    // the same refresh.
    test::drainEvents();
    refreshGate.resolve();
    // Answered requests stay in the list: two originals at 0 and 1, then two replays at 2 and 3.
    ASSERT_TRUE(test::waitUntil([&] { return transport.pending.size() == 4; }));
    transport.pending[2]->reply.resolve(FakeTransport::ok("1"));
    transport.pending[3]->reply.resolve(FakeTransport::ok("2"));
    EXPECT_EQ(test::await(std::move(first)), QJsonValue(1));
    EXPECT_EQ(test::await(std::move(second)), QJsonValue(2));
    // Two refused requests, one refresh: the second joined the flight that the first had started.
    EXPECT_EQ(refreshCalls, 1);
    EXPECT_EQ(transport.sent[2].headers.value("Authorization"), "Bearer t2");
    EXPECT_EQ(transport.sent[3].headers.value("Authorization"), "Bearer t2");
    EXPECT_TRUE(authErrors.isEmpty());
}

// The request went out with t1, but the token is t9 by the time the 401 arrives. That difference
// alone justifies a replay. The refresh gate stays shut here, so a client that refreshed anyway
// would never send the second request.
TEST_F(HttpClientTest, TokenAlreadyRefreshedByAnotherRequestIsReusedWithoutRefreshing) {
    auto request = client->get(u"/a"_s);
    token = u"t9"_s; // installed meanwhile
    transport.pending[0]->reply.resolve(FakeTransport::json(401, R"({"code":401})"));
    ASSERT_TRUE(test::waitUntil([&] { return transport.pending.size() == 2; }));
    transport.pending[1]->reply.resolve(FakeTransport::ok());
    test::await(std::move(request));
    EXPECT_EQ(refreshCalls, 0);
    EXPECT_EQ(transport.sent[1].headers.value("Authorization"), "Bearer t9");
}

TEST_F(HttpClientTest, UnauthorizedOutcomesAndAuthErrors) {
    // Opened in advance, so a refresh in any row finishes without further help.
    refreshGate.resolve();
    const struct {
        const char *name;
        RequestOptions options;
        // The first row refreshes to t1, the token it started with. Nothing was gained, so there
        // is no replay and the 401 becomes an auth error.
        QString refreshedTo;
        // Needs one answer for each expected send, because takeFirst must not be called on an
        // empty list.
        QList<TransportResponse> answers;
        int refreshes;
        int sends;
        // A 401 inside a 200 envelope counts as an auth error without a refresh. With
        // skipReplayAfterAuthRefresh the request fails, yet no auth error is raised, since the
        // refresh did bring a new token.
        int authErrors;
        bool succeeds;
    } cases[] = {
        {"refresh keeps the token", {}, u"t1"_s, {FakeTransport::json(401, R"({"code":401})")}, 1, 1, 1, false},
        {"skipAuthRefresh", {.skipAuthRefresh = true}, u"t2"_s, {FakeTransport::json(401, R"({"code":401})")}, 0, 1, 1,
         false},
        {"skipReplayAfterAuthRefresh", {.skipReplayAfterAuthRefresh = true}, u"t2"_s,
         {FakeTransport::json(401, R"({"code":401})")}, 1, 1, 0, false},
        {"envelope 401 inside 200", {}, u"t2"_s, {FakeTransport::json(200, R"({"code":401})")}, 0, 1, 1, false},
        {"replay meets 401 again", {}, u"t2"_s,
         {FakeTransport::json(401, R"({"code":401})"), FakeTransport::json(401, R"({"code":401})")}, 1, 2, 1, false},
        {"replay succeeds", {}, u"t2"_s, {FakeTransport::json(401, "{}"), FakeTransport::ok()}, 1, 2, 0, true},
    };
    for (const auto &c : cases) {
        // The previous row may have left t2 behind; each row has to start from t1 for its
        // refreshedTo to mean anything.
        token = u"t1"_s;
        refreshedToken = c.refreshedTo;
        refreshCalls = 0;
        authErrors.clear();
        records.clear();
        transport.sent.clear();
        // A copy, because the table is const and answering uses the list up.
        QList<TransportResponse> answers = c.answers;
        transport.respond = [&](const TransportRequest &) { return answers.takeFirst(); };
        const bool failed = failureOf(client->get(u"/x"_s, c.options)) != nullptr;
        EXPECT_EQ(!failed, c.succeeds) << c.name;
        EXPECT_EQ(refreshCalls, c.refreshes) << c.name;
        EXPECT_EQ(transport.sent.size(), c.sends) << c.name;
        EXPECT_EQ(authErrors.size(), c.authErrors) << c.name;
        // A replay is part of the same request: two sends still settle as one record.
        EXPECT_EQ(records.size(), 1) << c.name;
    }
}

TEST_F(HttpClientTest, ScopeChangesDropTheAnswerSilently) {
    bool current = true;
    // Holds a reference to current, so flipping the flag changes the verdict for requests that are
    // already out.
    const RequestOptions scoped{.isContextCurrent = [&] { return current; }};

    current = false;
    EXPECT_EQ(errorName(failureOf(client->get(u"/x"_s, scoped))), u"ScopeChangedError: Request context changed"_s);
    // The context was stale before sending, so the request ends without touching the transport.
    EXPECT_TRUE(transport.sent.isEmpty());

    // One answer for each path that could leak into the new context: delivering data, starting a
    // refresh and reporting a failure.
    const TransportResponse answers[] = {FakeTransport::ok(R"({"secret":1})"), FakeTransport::json(401, "{}"),
                                         FakeTransport::json(500, "{}")};
    for (const TransportResponse &answer : answers) {
        current = true;
        auto request = client->post(u"/x"_s, scoped);
        current = false; // the account changed while the request was out
        // Earlier rows leave their answered requests in the list, so this row's is the last.
        transport.pending.last()->reply.resolve(answer);
        EXPECT_EQ(errorName(failureOf(std::move(request))), u"ScopeChangedError: Request context changed"_s);
    }
    EXPECT_TRUE(observedPaths.isEmpty());
    // Neither success nor failure is recorded: a dropped answer says nothing about the service.
    EXPECT_TRUE(records.isEmpty());
    EXPECT_EQ(refreshCalls, 0);
    EXPECT_TRUE(authErrors.isEmpty());
}

// The objects a client's callbacks reach are destroyed with it; an answer
// that arrives afterwards ends the request without calling any of them.
TEST_F(HttpClientTest, AnswersAfterTheClientIsGoneCallNothing) {
    int statusCalls = 0;
    // Watches the per-request callback as well, which comes from the options and not from the
    // client's config.
    const RequestOptions watched{.onHttpStatus = [&](int) { ++statusCalls; }};
    const TransportResponse answers[] = {FakeTransport::ok(), FakeTransport::json(401, "{}"),
                                         FakeTransport::json(500, "{}")};
    for (const TransportResponse &answer : answers) {
        client = createHttpClient(config());
        auto request = client->get(u"/x"_s, watched);
        // The request is still suspended in the transport, which belongs to the fixture and
        // outlives the client, so the reply below does resume it.
        client.reset();
        transport.pending.last()->reply.resolve(answer);
        EXPECT_EQ(errorName(failureOf(std::move(request))), u"ScopeChangedError: Request context changed"_s);
    }
    EXPECT_EQ(statusCalls, 0);
    EXPECT_TRUE(observedPaths.isEmpty());
    EXPECT_TRUE(records.isEmpty());
    EXPECT_EQ(refreshCalls, 0);
    EXPECT_TRUE(authErrors.isEmpty());
}

TEST_F(HttpClientTest, PerRequestReportingOptions) {
    QList<int> statuses;
    transport.respond = [](const TransportRequest &) { return FakeTransport::json(200, R"({"code":42,"message":"m"})"); };
    // Redaction removes only the text: the record keeps code 42, and the status callback still
    // receives 200.
    failureOf(client->get(u"/a"_s, {.redactErrorMessage = true, .onHttpStatus = [&](int s) { statuses << s; }}));
    failureOf(client->get(u"/b"_s, {.suppressFailureReporting = true}));
    // Suppression can also be decided from the finished record. Code 42 on status 200 is "biz", so
    // this predicate holds back the report for /c.
    const auto onlyBiz = [](const SettledRequest &r) { return r.errorKind == u"biz"_s; };
    failureOf(client->get(u"/c"_s, {.suppressFailureReporting = onlyBiz}));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().path, u"/a"_s);
    EXPECT_EQ(records.first().errorMessage, std::nullopt);
    EXPECT_EQ(records.first().errorCode, 42);
    EXPECT_EQ(statuses, QList<int>{200});

    transport.respond = [](const TransportRequest &) { return FakeTransport::ok("1"); };
    // The caller still gets the answer, but the response observer is not told of it.
    test::await(client->get(u"/sensitive"_s, {.sensitiveResponse = true}));
    EXPECT_TRUE(observedPaths.isEmpty());
}

// The observer runs before the request settles, so its exception replaces the answer and leaves a
// single failure record. The kind is "malformed" even though the body itself was fine.
TEST_F(HttpClientTest, FailingHooksTurnSuccessIntoReportedFailure) {
    HttpClientConfig c = config();
    c.onResponse = [](const QString &, const QJsonValue &) { throw Error(u"Error"_s, u"observer broke"_s); };
    client = createHttpClient(c);
    transport.respond = [](const TransportRequest &) { return FakeTransport::ok("1"); };
    EXPECT_EQ(errorName(failureOf(client->get(u"/x"_s))), u"Error: observer broke"_s);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().errorKind, u"malformed"_s);
}

TEST_F(HttpClientTest, DeadlineAndAbortEndTheRequestAsNetworkFailures) {
    auto slow = client->get(u"/slow"_s, {.timeoutMs = 5000});
    // One millisecond short of the 5000 allowed: nothing may have settled yet.
    clock.advance(4999);
    EXPECT_EQ(records.size(), 0);
    clock.advance(1);
    EXPECT_EQ(errorName(failureOf(std::move(slow))), u"TimeoutError: Request timed out"_s);

    AbortController controller;
    auto aborted = client->get(u"/aborted"_s, {.signal = controller.signal()});
    controller.abort();
    // Compares the name only, up to the first colon; the message is left open.
    EXPECT_EQ(errorName(failureOf(std::move(aborted))).section(u':', 0, 0), u"AbortError"_s);

    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].errorKind, u"network"_s);
    EXPECT_EQ(records[0].httpStatus, std::nullopt);
    EXPECT_EQ(records[1].errorKind, u"network"_s);
    // Both ways of ending must release the deadline timer, or it would outlive its request.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(HttpClientTest, DurationRunsFromSendToSettle) {
    auto request = client->get(u"/x"_s);
    clock.advance(250);
    transport.pending.first()->reply.resolve(FakeTransport::ok());
    test::await(std::move(request));
    // Exact, because the clock moves only when the test advances it.
    EXPECT_EQ(records.first().durationMs, 250);
}

} // namespace
} // namespace plix
