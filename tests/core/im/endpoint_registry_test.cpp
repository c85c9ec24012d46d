// The sending endpoint of this installation: one registration per account
// and environment, remembered across restarts, and the error that says the
// service forgot it.
#include "core/im/endpoint_registry.h"

#include "core/env/api_response.h"
#include "core/errors/error.h"
#include "core/http/fake_transport.h"
#include "core/http/http_client.h"
#include "core/im/im_api.h"
#include "core/storage/memory_key_value_store.h"
#include "core/time/manual_clock.h"
#include "support/await.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Runs the registry over a real client and API with a fake transport. The scope, the storage and
// the registration counter belong to the fixture, so they survive any single registry.
class EndpointRegistryTest : public ::testing::Test {
protected:
    ManualClock clock;
    FakeTransport transport;
    MemoryKeyValueStore storage;
    // The registry and the base URL both read this through callbacks, so a test changes account or
    // environment by assigning a field, even during a registration.
    EndpointScope scope{u"u1"_s, u"https://api.test"_s};
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<ImApi> api;
    int registered = 0;

    void SetUp() override {
        transport.respond = [this](const TransportRequest &) {
            // Numbers the endpoints in order of registration, ep1, ep2 and so on, so an id tells
            // which registration produced it.
            ++registered;
            const QByteArray data = "{\"endpointId\":\"ep" + QByteArray::number(registered) + "\"}";
            return FakeTransport::ok(data.constData());
        };
        HttpClientConfig config;
        config.baseUrl = [this] { return scope.apiBaseUrl; };
        config.transport = &transport;
        config.clock = &clock;
        config.getContext = [] { return RequestContext{u"token"_s, {}}; };
        http = createHttpClient(std::move(config));
        // Built on a reference to http, so the client has to exist first.
        api = createImApi(*http);
    }
    // Each call gives a registry with empty memory over the same storage, which is how the tests
    // play a restart.
    std::unique_ptr<EndpointRegistry> registry() {
        return std::make_unique<EndpointRegistry>(api->endpoints, storage, [this] { return scope; }, u"6.1"_s);
    }
    // A missing key becomes an empty text, which parses to no document and so to an empty object:
    // "nothing stored" reads as isEmpty().
    QJsonObject persisted() {
        return QJsonDocument::fromJson(await(storage.get(EndpointRegistry::kEndpointKey)).value_or(QString()).toUtf8())
            .object();
    }
};

// The registry goes while its registration waits for the service: the
// caller gets AbortError, and the late answer touches nothing of it.
TEST_F(EndpointRegistryTest, ARegistryDestroyedWhileRegisteringIsLeftAlone) {
    // Keeps the responder aside to produce a valid answer later, so that the failure below can
    // only come from the destroyed registry.
    const auto respond = std::exchange(transport.respond, nullptr); // requests wait for the test
    auto owner = registry();
    auto ensuring = owner->ensureEndpointId();
    ASSERT_TRUE(waitUntil([&] { return transport.pending.size() == 1; }));
    const auto call = transport.pending.takeFirst();
    owner.reset();
    call->reply.resolve(respond(call->request));
    EXPECT_THROW(await(std::move(ensuring)), AbortError);
    // Gives a late write to storage the chance to happen before the check that there was none.
    drainEvents();
    EXPECT_TRUE(persisted().isEmpty());
}

TEST_F(EndpointRegistryTest, RegistersOnceAsAWebClientAndIsRememberedAcrossRestarts) {
    auto first = registry();
    // Peeking only looks at what is known and does not register.
    EXPECT_FALSE(first->peekEndpointId());
    EXPECT_EQ(await(first->ensureEndpointId()), u"ep1"_s);
    EXPECT_EQ(await(first->ensureEndpointId()), u"ep1"_s);
    EXPECT_EQ(first->peekEndpointId(), u"ep1"_s);
    // The second ensure was served without a request.
    ASSERT_EQ(transport.sent.size(), 1);
    const auto body = QJsonDocument::fromJson(transport.sent[0].body.value_or(QByteArray())).object();
    const QString installId = body.value(u"installId"_s).toString();
    EXPECT_EQ(body.value(u"clientType"_s).toString(), u"WEB"_s);
    EXPECT_EQ(body.value(u"deviceFingerprint"_s).toString(), u"web-6.1"_s);
    EXPECT_TRUE(installId.startsWith(u"app-"_s));
    // Four characters for "app-" and 36 for the part after it.
    EXPECT_EQ(installId.size(), 4 + 36);
    EXPECT_EQ(await(storage.get(EndpointRegistry::kInstallIdKey)), installId);
    // The user is stored beside the endpoint, which lets a later registry tell that the entry
    // belongs to another account.
    EXPECT_EQ(persisted(), (QJsonObject{{u"userNo"_s, u"u1"_s}, {u"installId"_s, installId}, {u"endpointId"_s, u"ep1"_s}}));

    // A restart takes the stored endpoint; another account registers its own.
    auto second = registry();
    EXPECT_EQ(await(second->ensureEndpointId()), u"ep1"_s);
    EXPECT_EQ(registered, 1);
    scope.userNo = u"u2"_s;
    EXPECT_EQ(await(second->ensureEndpointId()), u"ep2"_s);
    // The install id belongs to the installation: a second account gets a new endpoint but keeps
    // the same id.
    EXPECT_EQ(persisted().value(u"installId"_s).toString(), installId);

    // Refresh always registers; invalidate forgets it everywhere.
    EXPECT_EQ(await(second->refreshEndpointId()), u"ep3"_s);
    await(second->invalidateEndpointId());
    EXPECT_FALSE(second->peekEndpointId());
    EXPECT_TRUE(persisted().isEmpty());
    transport.respond = [](const TransportRequest &) { return FakeTransport::json(500, R"({"code":500})"); };
    // A refused registration makes refresh return no id instead of throwing.
    EXPECT_EQ(await(second->refreshEndpointId()), std::nullopt);
}

TEST_F(EndpointRegistryTest, ConcurrentCallersShareOneRegistrationAndAChangedScopeFailsIt) {
    auto endpoints = registry();
    transport.respond = nullptr;
    auto a = endpoints->ensureEndpointId();
    auto b = endpoints->ensureEndpointId();
    ASSERT_TRUE(waitUntil([&] { return transport.pending.size() == 1; }));
    // Gives the second caller time to send a request of its own, if it were going to, before
    // counting again.
    drainEvents();
    EXPECT_EQ(transport.pending.size(), 1);
    transport.pending[0]->reply.resolve(FakeTransport::ok(R"({"endpointId":"ep9"})"));
    EXPECT_EQ(await(std::move(a)), u"ep9"_s);
    EXPECT_EQ(await(std::move(b)), u"ep9"_s);

    // Starts without the first registry's memory; storage holds only the entry for u1.
    auto other = registry();
    scope.userNo = u"u3"_s; // nothing stored for this account
    auto c = other->ensureEndpointId();
    ASSERT_TRUE(waitUntil([&] { return transport.pending.size() == 2; }));
    // The request is already out when the environment changes, so its ep10 belongs to a scope that
    // is no longer current and must not be handed to the caller.
    scope.apiBaseUrl = u"https://elsewhere.test"_s;
    transport.pending[1]->reply.resolve(FakeTransport::ok(R"({"endpointId":"ep10"})"));
    EXPECT_THROW(await(std::move(c)), ScopeChangedError);

    // Without a user there is nobody to register for, and ensure fails instead of returning an
    // empty id.
    scope.userNo.clear();
    EXPECT_THROW(await(other->ensureEndpointId()), Error);
}

// Two things must hold together: a 400, either as envelope code or as HTTP status, and a message
// that mentions the endpoint in any letter case. The third row lacks the word, the fourth has the
// word but is a 403.
TEST(EndpointRejectedTest, OnlyABadRequestAboutTheEndpointCounts) {
    const struct {
        double code;
        QString message;
        std::optional<int> status;
        bool rejected;
    } cases[] = {
        {400, u"Unknown Endpoint"_s, 200, true},
        {1001, u"endpoint revoked"_s, 400, true},
        {400, u"Text too long"_s, 400, false},
        {403, u"endpoint blocked"_s, 403, false},
    };
    for (const auto &c : cases) {
        const auto error = std::make_exception_ptr(ApiResponseError(c.code, c.message, {}, c.status));
        EXPECT_EQ(isEndpointRejectedError(error), c.rejected) << qPrintable(c.message);
    }
    // An error that is not an API response is never taken for a rejection.
    EXPECT_FALSE(isEndpointRejectedError(std::make_exception_ptr(TimeoutError())));
}

} // namespace
