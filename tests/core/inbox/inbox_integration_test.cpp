// The inbox of a signed-in client against a private local service: real
// HTTP and realtime lines, the messaging lifecycle, and another member
// posting into a shared island.
#include <gtest/gtest.h>

#ifdef PLIX_HAVE_DEVSERVER_FIXTURE

#include "core/http/app_http_client.h"
#include "core/http/qt_network_transport.h"
#include "core/im/im_api.h"
#include "core/inbox/conversation_cache.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/conversation_warmer.h"
#include "core/inbox/group_list_store.h"
#include "core/inbox/mark_all_read.h"
#include "core/inbox/messaging_lifecycle.h"
#include "core/realtime/app_realtime_client.h"
#include "core/realtime/qt_realtime_socket.h"
#include "core/realtime/realtime_manager.h"
#include "core/realtime/realtime_session.h"
#include "core/session/auth_api.h"
#include "core/session/auth_controller.h"
#include "core/session/auth_http_session.h"
#include "core/session/session_store.h"
#include "core/storage/memory_key_value_store.h"
#include "core/storage/memory_secret_store.h"
#include "core/time/manual_clock.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QJsonArray>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Gives the realtime side its token from the signed-in session. It holds a reference, so the
// controller has to outlive it; in Client it is declared earlier and therefore destroyed later.
class SessionTokens final : public RealtimeTokenSource {
public:
    explicit SessionTokens(AuthController &auth) : auth_(auth) {}
    // Read from the session at each call, so a new connection gets the current token. Signed out,
    // it is empty.
    QString accessToken() const override { return auth_.getSession() ? auth_.getSession()->accessToken : QString(); }

private:
    AuthController &auth_;
};

// One signed-in client with everything the Messages tab reads.
struct Client {
    // The order matters: every object built here takes pointers or references to ones made before
    // it. The members it points to directly, such as transport and session, exist before this body
    // runs.
    Client(test::DevServerFixture &server, ManualClock &clock)
        : origin(server.origin().toString(QUrl::RemovePath | QUrl::StripTrailingSlash)) {
        http = createAppHttpClient({.transport = &transport,
                                    .session = &session,
                                    .groups = &groupContextOfAccount,
                                    .authErrorHandler = &authErrors,
                                    .analytics = &analytics,
                                    .clock = &clock,
                                    .apiBaseUrl = [this] { return origin; }});
        authApi = createAuthApi(*http);
        auth = std::make_unique<AuthController>(*authApi, *sessions);
        // Closes a circle: the HTTP client needs the session, and the controller needs an API
        // built on that client. So the session is made without a controller and gets it here.
        session.attach(*auth);
        tokens = std::make_unique<SessionTokens>(*auth);
        api = createImApi(*http);
        // The user is passed as a function because nobody is signed in yet when the stores are
        // made.
        groups = std::make_unique<GroupListStore>(*http, storage, [this] { return userNo(); });
        list = std::make_unique<ConversationListStore>(ConversationListDeps{
            .groups = groups.get(), .clock = &clock, .currentUserNo = [this] { return userNo(); }});
        warmer = std::make_unique<ConversationWarmer>(api->messages, cache);
        RealtimeManagerDeps deps;
        deps.clock = &clock;
        deps.tokens = tokens.get();
        // Called by the manager when it needs a connection. The URL is copied into the function,
        // while this and the clock are held by reference and must outlive the manager.
        deps.createClient = [this, &clock, url = server.wsUrl()](RealtimeClientCallbacks callbacks) {
            AppRealtimeEnvironment environment;
            environment.clock = &clock;
            environment.tokens = tokens.get();
            environment.wsUrl = [url] { return url; };
            // The real socket runs on system time, while the client and the lifecycle use the
            // manual clock. Network traffic flows by itself, but the debounce waits until the test
            // moves the clock.
            environment.socketFactory = qtRealtimeSocketFactory(SystemClock::instance());
            return createAppRealtimeClient(environment, std::move(callbacks));
        };
        realtime = std::make_unique<RealtimeManager>(std::move(deps));
        // Made last, because it takes plain pointers to the controller, the realtime manager, the
        // stores and the warmer.
        lifecycle = std::make_unique<MessagingLifecycle>(MessagingLifecycleDeps{.auth = auth.get(),
                                                                                .realtime = realtime.get(),
                                                                                .list = list.get(),
                                                                                .groups = groups.get(),
                                                                                .cache = &cache,
                                                                                .warmer = warmer.get(),
                                                                                .clock = &clock});
    }
    // The lifecycle goes first since it points at the others, then the connection. Events still
    // queued are run while the stores and the HTTP client exist; the remaining members follow in
    // reverse order of declaration.
    ~Client() {
        lifecycle.reset();
        realtime.reset();
        test::drainEvents();
    }

    QString userNo() const { return auth->getSession() ? auth->getSession()->userNo : QString(); }
    // Returns a pointer into the list's entries, or null when no row has the title. It should not
    // be used after the list has changed.
    const InboxEntry *row(const QString &title) const {
        for (const InboxEntry &entry : list->entries()) {
            if (entry.group.displayName == title)
                return &entry;
        }
        return nullptr;
    }

    // Declaration order is part of the design: later members are built from earlier ones and are
    // destroyed before them. Moving one up can leave it with a reference to something not yet
    // made.
    QString origin;
    QtNetworkTransport transport;
    AuthHttpSession session;
    GroupRequestContext groupContext;
    // Takes the group context and the session by reference, so both stand above it.
    AccountGroupContext groupContextOfAccount{groupContext, [this] { return origin; }, session};
    AuthErrorHandler authErrors;
    NullAnalyticsSink analytics;
    MemoryKeyValueStore storage;
    MemorySecretStore secrets;
    std::unique_ptr<SessionStore> sessions = createSessionStore(storage, secrets, [this] { return origin; });
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<AuthApi> authApi;
    std::unique_ptr<AuthController> auth;
    std::unique_ptr<SessionTokens> tokens;
    std::unique_ptr<ImApi> api;
    std::unique_ptr<GroupListStore> groups;
    std::unique_ptr<ConversationListStore> list;
    MemoryConversationCache cache;
    std::unique_ptr<ConversationWarmer> warmer;
    std::unique_ptr<RealtimeManager> realtime;
    std::unique_ptr<MessagingLifecycle> lifecycle;
};

// Asks the service directly with the given token, past the client's stores, so it can confirm what
// they show. Group and AI chat counts are added up: 2 and 1 give 3. A card without an AI chat adds
// 0.
qint64 serverUnread(test::DevServerFixture &server, const QString &accessToken) {
    qint64 total = 0;
    for (const QJsonValue &card : server.get(u"/api/spaces"_s, accessToken).data().toArray()) {
        total += card[u"group"_s][u"unreadCount"_s].toInteger();
        total += card[u"directAi"_s][u"unreadCount"_s].toInteger();
    }
    return total;
}

// Starts a service with demo data and brings one client to the point where it is signed in,
// connected and has its list.
class InboxIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << qPrintable(server.lastError());
        ava = server.signIn(u"ava@plix.test"_s);
        ASSERT_FALSE(ava.userNo.isEmpty());
        client = std::make_unique<Client>(server, clock);
        // The session is written to the client's own store first, because bootstrap picks up a
        // saved session from there. The client needs no sign-in of its own.
        test::await(client->sessions->save(
            {.userNo = ava.userNo, .accessToken = ava.accessToken, .refreshToken = ava.refreshToken}));
        test::await(client->auth->bootstrap());
        // Signed in: the lifecycle connects and loads the list.
        ASSERT_TRUE(test::waitUntil([&] { return client->realtime->getStatus() == RealtimeStatus::Ready; }, 5'000));
        // At least two rows are needed, since the test has to find one that is not on top.
        ASSERT_TRUE(test::waitUntil([&] { return client->list->entries().size() >= 2; }, 5'000));
        // Lets queued work finish, so the test does not note its starting counts in the middle of
        // an update.
        test::drainEvents();
    }

    // Server and clock are declared before the client, which refers to them and so is destroyed
    // first.
    test::DevServerFixture server{test::DevServerOptions{.seedDemo = true}};
    ManualClock clock;
    test::SignedInUser ava;
    std::unique_ptr<Client> client;
};

// Follows one message from the partner's post through the realtime line to the row and the badge,
// then through the list sync, and compares the client's total with the service's at the end of
// both halves.
TEST_F(InboxIntegrationTest, AMessageFromAPartnerLiftsTheRowAndTheBadgeAndMarkAllReadClearsTheService) {
    // The island that is not on top, and the partner in it.
    const bool benOnTop = client->list->entries().first().group.displayName == u"Ava & Ben"_s;
    const QString title = benOnTop ? u"Ava & Chen"_s : u"Ava & Ben"_s;
    const auto partner = server.signIn(benOnTop ? u"chen@plix.test"_s : u"ben@plix.test"_s);
    ASSERT_FALSE(partner.userNo.isEmpty());
    const InboxEntry *before = client->row(title);
    ASSERT_NE(before, nullptr);
    // The values are copied out now, because the message will move the row and the pointer may no
    // longer be good.
    const QString conversationId = before->group.conversationId;
    const qint64 rowUnread = before->group.unreadCount;
    const qint64 total = client->list->totalUnread();
    // If the row were already on top, the wait below would end at once and prove nothing.
    ASSERT_NE(client->list->rowOf(conversationId), 0);

    server.postMessage(conversationId, partner.userNo, u"Are you free on Sunday?"_s);
    ASSERT_TRUE(test::waitUntil([&] { return client->list->rowOf(conversationId) == 0; }, 5'000));
    const InboxEntry &top = client->list->entries().first();
    EXPECT_EQ(top.group.lastMessagePreview.value_or(QString()), u"Are you free on Sunday?"_s);
    // Exactly one more in the row and in the badge, both before the service's list has been read
    // again.
    EXPECT_EQ(top.group.unreadCount, rowUnread + 1);
    EXPECT_EQ(client->list->totalUnread(), total + 1);

    // The service's list follows the quiet of the debounce and agrees.
    EXPECT_TRUE(client->lifecycle->isListSyncPending());
    // The manual clock stands still until now, so the debounce cannot run out early. The request
    // it starts uses the real network and has to be waited for.
    clock.advance(MessagingLifecycle::kListSyncDebounceMs);
    ASSERT_TRUE(test::waitUntil([&] { return !client->lifecycle->isListSyncPending(); }, 5'000));
    test::drainEvents();
    EXPECT_EQ(client->list->rowOf(conversationId), 0);
    // Still one more and not two: the service's list already contains the message, and taking it
    // over must not count it twice.
    EXPECT_EQ(client->list->totalUnread(), total + 1);
    EXPECT_EQ(serverUnread(server, ava.accessToken), total + 1);

    const auto result = test::await(markAllConversationsRead(*client->api, *client->list));
    // The message just posted is unread, so there is at least one conversation to mark.
    EXPECT_GT(result.total, 0);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(client->list->totalUnread(), 0);
    // Zero in the client could be a local change alone; the service must have been told too.
    EXPECT_EQ(serverUnread(server, ava.accessToken), 0);
}

} // namespace
} // namespace plix

#endif
