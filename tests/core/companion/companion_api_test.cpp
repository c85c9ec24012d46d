/*
 * Runs the companion API and the island agent API through a real HttpClient whose transport and
 * clock are fakes, so paths, headers, bodies, error mapping and time limits are checked together.
 * A test first sets the next answer with answer(), then awaits a call and reads the request back
 * from the transport's list of sent ones. Without an answer a request stays pending, which is how
 * the time limit is tested. Failed requests that the client reports are collected on the side.
 */
#include "core/companion/companion_api.h"

#include "core/companion/island_agent_api.h"
#include "core/http/fake_transport.h"
#include "core/http/http_client.h"
#include "core/time/manual_clock.h"
#include "support/await.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

class CompanionApiTest : public ::testing::Test {
protected:
    ManualClock clock;
    FakeTransport transport;
    QList<SettledRequest> reported;
    // Members are destroyed in reverse order, so the APIs go before the client, and the client
    // before the clock and transport it was given by pointer.
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<CompanionApi> api;

    void SetUp() override {
        HttpClientConfig config;
        config.baseUrl = [] { return u"https://api.test"_s; };
        config.transport = &transport;
        config.clock = &clock;
        config.getContext = [] { return RequestContext{u"token"_s, {}}; };
        config.onRequestSettled = [this](const SettledRequest &r) {
            // Other outcomes are left out, so an empty list means that no request was counted as a
            // failure.
            if (r.outcome == u"fail"_s)
                reported << r;
        };
        http = createHttpClient(std::move(config));
        api = createCompanionApi(*http);
    }

    // Stays in force for every later request until it is called again. The lambda keeps the
    // pointer, not the text, so the envelope must outlive it; string literals do.
    void answer(int status, const char *envelope) {
        transport.respond = [status, envelope](const TransportRequest &) {
            return FakeTransport::json(status, envelope);
        };
    }
};

TEST_F(CompanionApiTest, RequestsCarryTheHeaderAndReachTheirPaths) {
    answer(200, R"({"code":0,"message":"","data":{"items":[{"messageId":"m1","conversationSeq":1,"displayPayload":{"text":"a"}},{"messageId":" bad"}],"hasMore":false}})");
    const CompanionPage page =
        await(api->messages({.afterSeq = 7, .limit = 50, .endpointId = u"ep 1"_s}, {}));
    EXPECT_EQ(page.items.size(), 1); // the bad item is dropped, not failed
    // A reference into the list of sent requests, used only before the next call, since an append
    // may move the elements.
    const TransportRequest &sent = transport.sent.last();
    EXPECT_EQ(sent.headers.value("X-Plix-IM-Big-Octopus"), "1");
    const QUrl url(sent.url);
    EXPECT_EQ(url.path(), u"/api/im/big-octopus/messages"_s);
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(u"afterSeq"_s), u"7"_s);
    EXPECT_EQ(query.queryItemValue(u"limit"_s), u"50"_s);
    // QUrlQuery does not turn a plus sign into a space, so the space in the id must not be sent as
    // one.
    EXPECT_EQ(query.queryItemValue(u"endpointId"_s), u"ep 1"_s);
    // A cursor that was not set is left out of the query altogether instead of being sent empty.
    EXPECT_FALSE(query.hasQueryItem(u"beforeSeq"_s));

    answer(200, R"({"code":0,"message":"","data":{"ackedSeq":3}})");
    await(api->clear(u"ep"_s, {}));
    EXPECT_EQ(QUrl(transport.sent.last().url).path(), u"/api/im/big-octopus/clear-for-me"_s);
    EXPECT_EQ(QJsonDocument::fromJson(*transport.sent.last().body).object(),
              (QJsonObject{{u"operatorEndpointId"_s, u"ep"_s}}));
}

TEST_F(CompanionApiTest, ForbiddenOrMissingIsUnavailable) {
    struct Case {
        const char *name;
        int status;
        const char *body;
        // HTTP 403 and 404 count whatever the body holds, even one that is no JSON. A 404 in the
        // envelope counts under HTTP 200, but a 403 in the envelope under HTTP 500 remains an
        // ordinary failure.
        bool unavailable;
    } cases[] = {
        {"HTTP 403", 403, R"({"code":1,"message":"x","data":null})", true},
        {"HTTP 404 without an envelope", 404, "not found", true},
        {"envelope 404 under HTTP 200", 200, R"({"code":404,"message":"x","data":null})", true},
        {"envelope 403 under HTTP 500", 500, R"({"code":403,"message":"x","data":null})", false},
        {"HTTP 500", 500, R"({"code":500,"message":"x","data":null})", false},
    };
    for (const Case &c : cases) {
        answer(c.status, c.body);
        // Emptied for each case, or a failure reported by an earlier one would spoil the check.
        reported.clear();
        bool unavailable = false;
        // The narrower error is caught first; a handler for a base class placed above it would
        // take it and leave the flag false.
        try {
            await(api->conversation({}));
        } catch (const BigOctopusUnavailableError &) {
            unavailable = true;
        } catch (const Error &) {
        }
        EXPECT_EQ(unavailable, c.unavailable) << c.name;
        // An account without a companion is no failed request.
        EXPECT_EQ(reported.isEmpty(), c.unavailable) << c.name;
        for (const auto &r : reported)
            EXPECT_FALSE(r.errorMessage) << c.name; // error texts stay out of reports
    }
}

TEST_F(CompanionApiTest, EachRequestHasItsOwnEightSecondLimit) {
    // A QCoro task starts running when it is called, so the request is already with the transport
    // although nothing awaits it yet.
    auto call = api->conversation({});
    ASSERT_EQ(transport.pending.size(), 1);
    // One millisecond short of the limit the request must still be open; the next step brings the
    // total to 8'000 and ends it.
    clock.advance(7'999);
    EXPECT_FALSE(transport.pending.first()->request.signal.aborted());
    clock.advance(1);
    EXPECT_THROW(await(std::move(call)), TimeoutError);
}

TEST_F(CompanionApiTest, IslandAgentCalls) {
    auto agent = createIslandAgentApi(*http);
    answer(200, R"({"code":0,"message":"","data":null})");
    await(agent->updateReplyMode(u"s/1"_s, u"MENTION_ONLY"_s, u"key-1"_s, {}));
    const TransportRequest &sent = transport.sent.last();
    // QUrl::path() decodes by default and would give "s/1" back. Only the encoded form shows that
    // the slash in the id did not become a path separator.
    EXPECT_EQ(QUrl(sent.url).path(QUrl::FullyEncoded), u"/api/spaces/s%2F1/agent/reply-mode"_s);
    EXPECT_EQ(sent.headers.value("Idempotency-Key"), "key-1");
    EXPECT_EQ(QJsonDocument::fromJson(*sent.body).object(), (QJsonObject{{u"replyMode"_s, u"MENTION_ONLY"_s}}));

    answer(200, R"({"code":0,"message":"","data":{"current":{"code":"calm","label":"Calm"},"options":[{"code":"calm","label":"Calm"},{"code":"fun","label":"Fun"}]}})");
    const AgentPersonaList personas = await(agent->listPersonas(u"s1"_s, {}));
    EXPECT_EQ(personas.current.code, u"calm"_s);
    EXPECT_EQ(personas.options.size(), 2);

    answer(200, R"({"code":0,"message":"","data":{"conversationId":"d-9"}})");
    EXPECT_EQ(await(agent->createDirectAi(u"s1"_s, {})), u"d-9"_s);
}

} // namespace
