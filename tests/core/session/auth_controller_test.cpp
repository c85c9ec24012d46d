/*
 * Checks AuthController through sign-in, refresh, space updates, restore, deactivation and
 * sign-out on a fake transport and fake storage. A test starts a controller task, answers the
 * request it left pending and then awaits the task, so the test decides how overlapping requests
 * interleave. Results are mostly compared in three places: the controller's session, what the
 * store loads, and the changes a listener recorded in seen. The signIn helper empties seen, so
 * later counts start after the sign-in. The last test builds its own controller with a login hook
 * and a header source.
 */
#include "core/session/auth_controller.h"

#include "core/env/api_response.h"
#include "core/http/http_transport.h"
#include "session_test_support.h"
#include "support/await.h"
#include "support/qt_printers.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::await;
using test::failWith;
using test::loginData;
using test::okWith;
using test::tokenFor;

const QString kVerifyEmail = u"/api/auth/verify-email-otp"_s;
const QString kRefresh = u"/api/auth/refresh-access-token"_s;
const QString kLogout = u"/api/auth/logout"_s;
const QString kSpaces = u"/api/spaces"_s;

// A copy of one session change, with the reason as its name so that a failed comparison prints
// readable text.
struct Seen {
    std::optional<AuthSession> session;
    std::optional<AuthSession> previous;
    QString reason;
};

// Text that does not parse as an object gives an empty object, not an error.
QJsonObject card(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

class AuthControllerTest : public ::testing::Test, protected test::AuthHarness {
protected:
    QList<Seen> seen;
    // The harness is a base class, so its controller exists before this initializer runs. The
    // empty optional tells the controller there is no listener work to wait for.
    std::function<void()> unsubscribe = controller->subscribeSession([this](const SessionChange &change) {
        seen.append({change.session, change.previous, sessionChangeReasonName(change.reason)});
        return std::optional<QCoro::Task<>>();
    });

    QCoro::Task<AuthSession> startEmailSignIn(const QString &email = u"Ava@Example.com"_s) {
        return controller->verifyEmailOtp({email, u"000000"_s});
    }

    // Uses EXPECT because ASSERT needs a function that returns void. Clearing seen drops the login
    // change, so a test that expects one entry means the one its own action caused.
    AuthSession signIn(const QString &userNo, const QJsonValue &refreshToken = u"r1"_s, const QJsonArray &spaces = {}) {
        auto task = startEmailSignIn();
        EXPECT_TRUE(answer(kVerifyEmail, okWith(loginData(tokenFor(userNo), refreshToken, spaces))));
        AuthSession session = await(std::move(task));
        seen.clear();
        return session;
    }

    // Loads through the session store, so it shows what was saved and not what the controller
    // holds in memory.
    std::optional<AuthSession> stored() { return await(store->load()); }

    // The caller names E and the compiler deduces T. An exception of another type passes through
    // and fails the test, while a task that succeeds returns the marker text, which matches no
    // expected message.
    template<typename E, typename T>
    QString failureOf(QCoro::Task<T> task) {
        try {
            await(std::move(task));
        } catch (const E &error) {
            return error.message();
        }
        return u"<no failure>"_s;
    }
};

TEST_F(AuthControllerTest, SignInInstallsSavesAndTellsTheListeners) {
    EXPECT_FALSE(controller->hasResolvedSession());
    auto task = startEmailSignIn();
    ASSERT_TRUE(answer(kVerifyEmail, okWith(loginData(tokenFor(u"10001"_s), u"r1"_s))));
    const AuthSession session = await(std::move(task));

    const TransportRequest &request = transport.sent.first();
    // The address keeps its capitals in the query, and the @ is percent-encoded as %40.
    EXPECT_EQ(QUrl(request.url).query(), u"email=Ava%40Example.com&otp=000000"_s);
    EXPECT_FALSE(request.headers.contains("Authorization"));
    EXPECT_EQ(session.userNo, u"10001"_s);
    EXPECT_EQ(session.refreshToken, u"r1"_s);
    EXPECT_TRUE(controller->hasResolvedSession());
    EXPECT_EQ(controller->getSession(), session);
    EXPECT_EQ(stored(), session);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].reason, u"login"_s);
    EXPECT_EQ(seen[0].session, session);
    EXPECT_EQ(seen[0].previous, std::nullopt);
}

TEST_F(AuthControllerTest, ATokenWithoutAStringSubjectFailsTheSignIn) {
    // The first text is no readable token; the second has a payload, but its sub is the number
    // 12345 and not a string. Both must fail with the same message, before anything is installed,
    // saved or told to listeners.
    for (const QString &token : {u"a.b"_s, test::tokenWithPayload(R"({"sub":12345})")}) {
        auto task = startEmailSignIn();
        ASSERT_TRUE(answer(kVerifyEmail, okWith(loginData(token, u"r1"_s))));
        EXPECT_EQ(failureOf<AuthSessionError>(std::move(task)), u"Login response token has no userNo subject"_s);
    }
    EXPECT_EQ(controller->getSession(), std::nullopt);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(storage.entries().isEmpty());
}

TEST_F(AuthControllerTest, OfTwoSignInsBackToBackOnlyTheSecondIsInstalledAndSaved) {
    auto first = startEmailSignIn(u"a@x.io"_s);
    auto second = startEmailSignIn(u"b@x.io"_s);
    // Both requests must be in flight before either is answered, or the second sign-in would not
    // overtake the first.
    ASSERT_EQ(transport.pending.size(), 2);
    // The first answer is a valid login and arrives first, yet it must fail, because a newer
    // sign-in has started by then. The single entry in seen shows that user 1 was never installed,
    // not even briefly.
    transport.pending[0]->reply.resolve(okWith(loginData(tokenFor(u"1"_s), u"r-a"_s)));
    EXPECT_EQ(failureOf<LoginSupersededError>(std::move(first)), u"Login superseded"_s);
    transport.pending[1]->reply.resolve(okWith(loginData(tokenFor(u"2"_s), u"r-b"_s)));
    EXPECT_EQ(await(std::move(second)).userNo, u"2"_s);

    EXPECT_EQ(controller->getSession()->userNo, u"2"_s);
    EXPECT_EQ(stored()->userNo, u"2"_s);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].session->userNo, u"2"_s);
}

TEST_F(AuthControllerTest, SignOutRevokesWithTheOldTokenThenClearsTheStore) {
    const AuthSession session = signIn(u"7"_s);
    await(controller->signOut());

    EXPECT_EQ(controller->getSession(), std::nullopt);
    EXPECT_EQ(stored(), std::nullopt);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].reason, u"logout"_s);
    EXPECT_EQ(seen[0].previous, session);
    // Sent without waiting for it, and with the tokens of the session that
    // ended: the refresh token names it once the access token has expired.
    const auto logout = pendingAt(kLogout);
    ASSERT_TRUE(logout);
    EXPECT_EQ(logout->request.headers.value("Authorization"), "Bearer " + session.accessToken.toUtf8());
    EXPECT_EQ(test::bodyOf(logout->request), (QJsonObject{{u"refreshToken"_s, *session.refreshToken}}));
    const std::optional<Deferred<bool>> revocation = controller->lastRevocation();
    ASSERT_TRUE(revocation);
    // signOut has already returned although the logout request is unanswered, so the revocation is
    // tracked apart from it.
    EXPECT_FALSE(revocation->isSettled());
    // A failed revocation resolves to false and does not throw, and it must not bring the session
    // back.
    logout->reply.resolve(failWith(500, 500));
    EXPECT_FALSE(await(revocation->wait(AbortSignal())));
    EXPECT_EQ(controller->getSession(), std::nullopt);

    // A second round shows that a later sign-out has a revocation of its own, which resolves to
    // true once the service agrees.
    signIn(u"8"_s);
    await(controller->signOut());
    ASSERT_TRUE(answer(kLogout, okWith(QJsonValue())));
    EXPECT_TRUE(await(controller->lastRevocation()->wait(AbortSignal())));
}

TEST_F(AuthControllerTest, SignOutDuringARefreshDiscardsTheRefreshAndKeepsTheStoreCleared) {
    signIn(u"7"_s);
    auto refresh = controller->refreshSession();
    // The refresh has to be in flight before the sign-out; otherwise there would be no late answer
    // to discard.
    ASSERT_TRUE(pendingAt(kRefresh));
    await(controller->signOut());
    // The answer is valid and for the same user, so comparing users would not be enough to reject
    // it. Accepting it would sign the user in again and refill the store.
    ASSERT_TRUE(answer(kRefresh, okWith(loginData(tokenFor(u"7"_s, 2), u"r2"_s))));

    EXPECT_EQ(await(std::move(refresh)), std::nullopt);
    EXPECT_EQ(controller->getSession(), std::nullopt);
    EXPECT_EQ(stored(), std::nullopt);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].reason, u"logout"_s);
}

TEST_F(AuthControllerTest, ConcurrentRefreshesShareOneRequestAndKeepTheSpaces) {
    const QJsonArray spaces{card(R"({"spaceNo":"s1","status":"MATCHED"})")};
    signIn(u"7"_s, u"r1"_s, spaces);
    auto first = controller->refreshSession();
    // Called while the first refresh is still pending, so it must join that request. Both callers
    // get the same session, and listeners hear of one change, not two.
    auto second = controller->refreshSession();
    const auto request = pendingAt(kRefresh);
    ASSERT_TRUE(request);
    EXPECT_EQ(test::bodyOf(request->request), (QJsonObject{{u"refreshToken"_s, u"r1"_s}}));
    request->reply.resolve(okWith(loginData(tokenFor(u"7"_s, 2), u"r2"_s)));

    const std::optional<AuthSession> refreshed = await(std::move(first));
    EXPECT_EQ(await(std::move(second)), refreshed);
    EXPECT_EQ(sentTo(kRefresh), 1);
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->accessToken, tokenFor(u"7"_s, 2));
    EXPECT_EQ(refreshed->refreshToken, u"r2"_s);
    // The refresh answer was built without spaces, so the one card must come from the session
    // before it.
    EXPECT_EQ(refreshed->spaces.size(), 1);
    EXPECT_EQ(stored(), refreshed);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].reason, u"refresh"_s);
}

TEST_F(AuthControllerTest, ARefreshAnswerWithoutRefreshTokenEndsFurtherRefreshes) {
    signIn(u"7"_s);
    auto refresh = controller->refreshSession();
    // Undefined stands for an answer with no refresh token. The old r1 must not be carried over,
    // either in memory or in the store.
    ASSERT_TRUE(answer(kRefresh, okWith(loginData(tokenFor(u"7"_s, 2), QJsonValue::Undefined))));
    const std::optional<AuthSession> refreshed = await(std::move(refresh));
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->refreshToken, std::nullopt);
    EXPECT_EQ(stored()->refreshToken, std::nullopt);

    // Without a refresh token the call returns the current session and sends nothing, so the
    // request count stays at 1.
    EXPECT_EQ(await(controller->refreshSession()), refreshed);
    EXPECT_EQ(sentTo(kRefresh), 1);
}

TEST_F(AuthControllerTest, OnlyA400FromTheRefreshSignsOut) {
    // Each row is one outcome of a refresh for user 7. A 400 ends the session; a server error, a
    // lost connection, an incomplete or malformed answer and a token for user 8 all leave it as it
    // was.
    const struct {
        const char *name;
        std::optional<TransportResponse> answer; // none: the connection fails
        bool signsOut;
    } cases[] = {
        {"400", failWith(400, 400, u"invalid refresh token"_s), true},
        {"500", failWith(500, 500), false},
        {"network", std::nullopt, false},
        {"not completed", okWith(QJsonObject{{u"status"_s, u"PENDING"_s}}), false},
        {"malformed", okWith(QJsonObject{{u"status"_s, 5}}), false},
        {"another user's token", okWith(loginData(tokenFor(u"8"_s), u"r9"_s)), false},
    };
    for (const auto &c : cases) {
        // Signs in anew for each row, since the 400 row ends with no session.
        const AuthSession session = signIn(u"7"_s);
        auto refresh = controller->refreshSession();
        const auto request = pendingAt(kRefresh);
        ASSERT_TRUE(request) << c.name;
        if (c.answer)
            request->reply.resolve(*c.answer);
        else
            request->reply.reject(NetworkError(u"connection refused"_s));
        const std::optional<AuthSession> result = await(std::move(refresh));
        if (c.signsOut) {
            EXPECT_EQ(result, std::nullopt) << c.name;
            EXPECT_EQ(controller->getSession(), std::nullopt) << c.name;
            EXPECT_EQ(stored(), std::nullopt) << c.name;
        } else {
            // A refresh that failed without ending the session returns the old one; an empty
            // result is kept for being signed out.
            EXPECT_EQ(result, session) << c.name;
            EXPECT_EQ(controller->getSession(), session) << c.name;
            EXPECT_EQ(stored(), session) << c.name;
        }
    }
}

TEST_F(AuthControllerTest, A401RefreshesOnceAndReplaysWithTheNewToken) {
    signIn(u"7"_s);
    auto spaces = controller->refreshSpaces();
    // The three answers follow the order the client must send in: the first try, the refresh, then
    // the replay. Each one needs its request to be pending already, so a skipped step fails at its
    // own line.
    ASSERT_TRUE(answer(kSpaces, failWith(401, 401, u"expired"_s)));
    ASSERT_TRUE(answer(kRefresh, okWith(loginData(tokenFor(u"7"_s, 2), u"r2"_s))));
    ASSERT_TRUE(answer(kSpaces, okWith(QJsonArray{})));
    EXPECT_TRUE(await(std::move(spaces)).has_value());
    EXPECT_EQ(sentTo(kRefresh), 1);
    EXPECT_EQ(transport.sent.last().headers.value("Authorization"), "Bearer " + tokenFor(u"7"_s, 2).toUtf8());
}

TEST_F(AuthControllerTest, RefreshSpacesMergesCapabilitiesAndSaves) {
    signIn(u"7"_s, u"r1"_s,
           {card(R"({"spaceNo":"s1","status":"MATCHED","capabilities":["text"],"capabilitiesVersion":5,"reachable":false})")});
    auto refresh = controller->refreshSpaces();
    // The answer lists s1 with version 3, older than the 5 already held, and puts the new s2
    // first.
    ASSERT_TRUE(answer(kSpaces, okWith(QJsonArray{
        card(R"({"spaceNo":"s2","status":"PENDING"})"),
        card(R"({"spaceNo":"s1","status":"MATCHED","capabilities":["text","image"],"capabilitiesVersion":3,"reachable":true,"title":"new"})"),
    })));
    const std::optional<AuthSession> session = await(std::move(refresh));
    ASSERT_TRUE(session);
    ASSERT_EQ(session->spaces.size(), 2);
    EXPECT_EQ(session->spaces[0].value(u"spaceNo"_s), u"s2"_s);
    // As 3 is below 5, the held capabilities, version and reachable flag stay, while title, which
    // has no such conflict, comes from the answer. The order of the list follows the answer, so s1
    // is now second.
    EXPECT_EQ(session->spaces[1], card(R"({"spaceNo":"s1","status":"MATCHED","capabilities":["text"],
        "capabilitiesVersion":5,"reachable":false,"title":"new"})"));
    EXPECT_EQ(stored(), session);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].reason, u"refresh"_s);
}

TEST_F(AuthControllerTest, SpacesThatArriveAfterSignOutChangeNothing) {
    signIn(u"7"_s);
    auto refresh = controller->refreshSpaces();
    ASSERT_TRUE(pendingAt(kSpaces));
    await(controller->signOut());
    // The request is still pending after the sign-out, so a valid answer can reach a controller
    // that has no session.
    pendingAt(kSpaces)->reply.resolve(okWith(QJsonArray{card(R"({"spaceNo":"s1","status":"MATCHED"})")}));
    // The HTTP client itself has no scope check here; the controller drops the answer.
    EXPECT_EQ(await(std::move(refresh)), std::nullopt);
    EXPECT_EQ(stored(), std::nullopt);
    // With no session the call resolves to none, though the test supplies no answer.
    EXPECT_EQ(await(controller->refreshSpaces()), std::nullopt);
}

TEST_F(AuthControllerTest, WhenSavingFailsRightAfterSignInTheSessionIsRolledBack) {
    storage.setFailure(u"disk full"_s);
    auto task = startEmailSignIn();
    ASSERT_TRUE(answer(kVerifyEmail, okWith(loginData(tokenFor(u"7"_s), u"r1"_s))));
    EXPECT_EQ(failureOf<StorageError>(std::move(task)), u"disk full"_s);

    EXPECT_EQ(controller->getSession(), std::nullopt);
    // Listeners hear of the login before the save has failed, so undoing it has to reach them as a
    // second change. Without the logout entry they would go on with a session that no longer
    // exists.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].reason, u"login"_s);
    EXPECT_EQ(seen[1].reason, u"logout"_s);
    EXPECT_EQ(seen[1].session, std::nullopt);
    // The service session it created is revoked.
    const auto logout = pendingAt(kLogout);
    ASSERT_TRUE(logout);
    EXPECT_EQ(logout->request.headers.value("Authorization"), "Bearer " + tokenFor(u"7"_s).toUtf8());
    // Lifted before reading back, so that the load itself runs on working storage.
    storage.setFailure(std::nullopt);
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(AuthControllerTest, ASecondSignInThatCannotBeSavedPutsTheFirstBack) {
    const AuthSession first = signIn(u"7"_s);
    // Here the secrets fail and not the plain storage, which must surface as a StorageError as
    // well.
    secrets.setUnavailable(true);
    auto task = startEmailSignIn();
    ASSERT_TRUE(answer(kVerifyEmail, okWith(loginData(tokenFor(u"8"_s), u"r8"_s))));
    EXPECT_THROW(await(std::move(task)), StorageError);
    EXPECT_EQ(controller->getSession(), first);
    // The first change installs user 8, the second puts user 7 back. A rollback returns to the
    // earlier session, not to signed out, when there was one.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].session, first);
    secrets.setUnavailable(false);
    EXPECT_EQ(stored(), first);
}

TEST_F(AuthControllerTest, BootstrapRestoresTheStoredSessionOrResolvesToNone) {
    // An empty store still counts as resolved and is still announced, so a listener learns that
    // there is no session to wait for.
    EXPECT_EQ(await(controller->bootstrap()), std::nullopt);
    EXPECT_TRUE(controller->hasResolvedSession());
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].reason, u"bootstrap"_s);

    const AuthSession session{.userNo = u"7"_s, .accessToken = tokenFor(u"7"_s), .refreshToken = u"r"_s};
    await(store->save(session));
    // Stands for the next start of the client: the new controller shares the store but none of the
    // first one's memory, so its session can only come from what was saved.
    AuthController restarted(*api, *store);
    EXPECT_EQ(await(restarted.bootstrap()), session);
    EXPECT_EQ(restarted.getSession(), session);
}

TEST_F(AuthControllerTest, DeactivationSignsOutAfterTheServiceAgreed) {
    signIn(u"7"_s);
    auto task = controller->deactivate();
    ASSERT_TRUE(answer(u"/api/me/deactivate"_s, failWith(500, 500)));
    EXPECT_THROW(await(std::move(task)), ApiResponseError);
    // The refusal must leave the user signed in; the session ends only after the second, accepted
    // request.
    EXPECT_TRUE(controller->getSession());

    task = controller->deactivate();
    ASSERT_TRUE(answer(u"/api/me/deactivate"_s, okWith(QJsonValue())));
    await(std::move(task));
    EXPECT_EQ(controller->getSession(), std::nullopt);
    EXPECT_EQ(stored(), std::nullopt);
    // Deactivation goes through the same sign-out, so the logout request is sent here as well.
    EXPECT_TRUE(pendingAt(kLogout));
}

TEST_F(AuthControllerTest, SignOutWaitsForListenerWorkAndSkipsAThrowingListener) {
    signIn(u"7"_s);
    Deferred<> cleanup;
    int afterThrow = 0;
    controller->subscribeSession([](const SessionChange &) -> std::optional<QCoro::Task<>> {
        throw std::runtime_error("listener bug");
    });
    controller->subscribeSession([&](const SessionChange &) -> std::optional<QCoro::Task<>> {
        ++afterThrow;
        // The gate is passed as an argument so that the coroutine keeps its own copy. A capture
        // would live in the temporary lambda, which is gone before the coroutine resumes.
        return [](Deferred<> gate) -> QCoro::Task<> { co_await gate; }(cleanup);
    });
    unsubscribe();

    bool done = false;
    // Kept in a named variable because the coroutine reaches controller and done through the
    // lambda's captures, so the lambda must outlive it.
    const auto body = [&]() -> QCoro::Task<> {
        co_await controller->signOut();
        done = true;
    };
    auto signOut = body();
    test::drainEvents();
    // The gate is still closed, so sign-out is held up by the second listener, which ran even
    // though the other one threw.
    EXPECT_FALSE(done);
    EXPECT_EQ(afterThrow, 1);
    EXPECT_TRUE(storage.entries().contains(kSessionStorageKey)); // cleared only after the listeners
    cleanup.resolve();
    EXPECT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_TRUE(seen.isEmpty()); // unsubscribed
}

// Writes every step into one list, so a single comparison checks both which steps ran and in what
// order.
class RecordingLoginHook final : public LoginHook {
public:
    QStringList calls;
    QCoro::Task<std::optional<LoginAttemptHooks>> beforeLogin(LoginMethod method, QString identityKey) override {
        calls << loginMethodName(method) + u" "_s + identityKey;
        LoginAttemptHooks hooks;
        // X-Both is also set by the header source in the test, to show which value wins; X-Hook
        // shows that hook headers without a rival get through.
        hooks.headers = {{"X-Hook", "hook"}, {"X-Both", "hook"}};
        hooks.completed = [this](AuthSession session) -> QCoro::Task<> {
            calls << u"completed "_s + session.userNo;
            co_return;
        };
        hooks.failed = [this](std::exception_ptr) { calls << u"failed"_s; };
        hooks.settled = [this] { calls << u"settled"_s; };
        co_return hooks;
    }
    void sessionChanged() override { calls << u"sessionChanged"_s; }
};

TEST(AuthControllerHooks, TheHookSeesEachStepAndTheHeaderSourceWins) {
    test::AuthHarness h;
    // Declared before the controller, which holds a pointer to it, so it is destroyed after the
    // controller.
    RecordingLoginHook hook;
    AuthController controller(*h.api, *h.store, &hook, []() -> QCoro::Task<HttpHeaders> {
        co_return HttpHeaders{{"X-Both", "source"}};
    });

    auto phone = controller.verifyOtp({u"5551234"_s, u"000000"_s, QString()});
    ASSERT_TRUE(h.answer(u"/api/auth/verify-otp"_s, okWith(loginData(tokenFor(u"7"_s), u"r"_s))));
    await(std::move(phone));
    const TransportRequest &request = h.transport.sent.first();
    EXPECT_EQ(request.headers.value("X-Hook"), "hook");
    EXPECT_EQ(request.headers.value("X-Both"), "source");

    // The spaces and capitals are deliberate: the identity key given to the hook must come out
    // trimmed and in lower case.
    auto email = controller.verifyEmailOtp({u" Ava@Example.com "_s, u"1"_s});
    ASSERT_TRUE(h.answer(kVerifyEmail, failWith(400, 400, u"That code is not right."_s)));
    EXPECT_THROW(await(std::move(email)), ApiResponseError);

    // The success runs completed, sessionChanged, settled; the refused code runs failed, settled
    // with no sessionChanged, as no session was installed. settled closes both attempts.
    EXPECT_EQ(hook.calls, (QStringList{u"phone [\"86\",\"5551234\"]"_s, u"completed 7"_s, u"sessionChanged"_s,
                                       u"settled"_s, u"email ava@example.com"_s, u"failed"_s, u"settled"_s}));
}

} // namespace
} // namespace plix
