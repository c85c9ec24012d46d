/*
 * Runs AuthStore on a real AuthController and session store, with only the API, the storage and
 * the clock replaced. A sign-in goes from the store through the controller to the fake API, and
 * the session is saved in `sessions`, where a later bootstrap finds it. Tests call bootstrap
 * first, as the store starts in Loading. What the API answers is set through the fake's queue and
 * fields before the call that uses it.
 */
#include "app/features/session/auth_store.h"
#include "core/env/api_response.h"
#include "core/session/auth_controller.h"
#include "core/session/session_store.h"
#include "core/storage/memory_key_value_store.h"
#include "core/storage/memory_secret_store.h"
#include "core/time/manual_clock.h"
#include "fake_auth_api.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::app;
using plix::test::await;
using plix::test::waitUntil;
using Status = AuthStore::Status;

namespace {

class AuthStoreTest : public ::testing::Test {
protected:
    // A fresh controller and store over the same persistent stores: a restart.
    void restart() {
        // The store refers to the controller, so it must go before the controller is replaced.
        // `sessions` is kept, which is what makes this a restart and not a new installation.
        auth.reset();
        controller = std::make_unique<plix::AuthController>(api, *sessions);
        auth = std::make_unique<AuthStore>(*controller, clock);
    }

    plix::ManualClock clock;
    test::FakeAuthApi api;
    plix::MemoryKeyValueStore storage;
    plix::MemorySecretStore secrets;
    std::unique_ptr<plix::SessionStore> sessions =
        plix::createSessionStore(storage, secrets, [] { return u"https://api.test"_s; });
    std::unique_ptr<plix::AuthController> controller = std::make_unique<plix::AuthController>(api, *sessions);
    std::unique_ptr<AuthStore> auth = std::make_unique<AuthStore>(*controller, clock);
};

} // namespace

TEST_F(AuthStoreTest, BootstrapRestoresAndRefreshesAtOnce) {
    EXPECT_EQ(auth->status(), Status::Loading);
    await(auth->bootstrap());
    EXPECT_EQ(auth->status(), Status::Anon);
    // With no stored session there is nothing to refresh, so the start makes no request.
    EXPECT_EQ(api.refreshCalls, 0);

    // The fake uses the address it receives as the user number. Reading back "u1" therefore shows
    // that " U1 " was trimmed and lowered before it reached the API.
    await(auth->verifyEmailOtp(u" U1 "_s, u"000000"_s));
    EXPECT_EQ(auth->status(), Status::Authed);
    EXPECT_EQ(auth->userNo(), u"u1"_s);

    restart();
    await(auth->bootstrap());
    EXPECT_EQ(auth->status(), Status::Authed);
    EXPECT_EQ(auth->userNo(), u"u1"_s);
    EXPECT_EQ(api.refreshCalls, 1);
    // The fake signs in with serial 1 and refreshes with serial 2, so this token can only come
    // from the refresh, not from storage.
    EXPECT_EQ(auth->session()->accessToken, test::tokenFor(u"u1"_s, 2));
}

// A stored session whose start-up refresh is refused (400) ends signed out,
// not on an error screen.
TEST_F(AuthStoreTest, RefusedStartupRefreshLandsSignedOut) {
    await(auth->bootstrap());
    await(auth->verifyEmailOtp(u"u1"_s, u"000000"_s));
    restart();
    // Takes the place of the fake's default, which would refresh successfully.
    api.refreshes.push_back([]() -> plix::LoginResponse {
        throw plix::ApiResponseError(400, u"refresh token expired"_s, {}, 400);
    });
    await(auth->bootstrap());
    EXPECT_EQ(auth->status(), Status::Anon);
    // The stored session is gone as well, so another start would not retry the refused token.
    EXPECT_FALSE(await(sessions->load()));
}

TEST_F(AuthStoreTest, AccountCleanupsRunWithThePreviousUser) {
    await(auth->bootstrap());
    QStringList cleaned;
    const auto unregister = auth->registerAccountCleanup([&](const QString &previous) { cleaned << previous; });
    await(auth->verifyEmailOtp(u"u1"_s, u"000000"_s));
    await(auth->verifyEmailOtp(u"u2"_s, u"000000"_s)); // another account
    await(auth->signOut());
    // Two runs are expected: u1 when u2 signs in over it without a sign-out, and u2 at the
    // sign-out. The wait allows for cleanups that finish after the awaited call.
    ASSERT_TRUE(waitUntil([&] { return cleaned.size() == 2; }, 2000));
    EXPECT_EQ(cleaned, (QStringList{u"u1"_s, u"u2"_s}));
    unregister();
    await(auth->verifyEmailOtp(u"u3"_s, u"000000"_s));
    await(auth->signOut());
    // Gives a cleanup that wrongly still ran the chance to show up before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(cleaned.size(), 2);
}

// The HTTP client's unrecoverable 401 signs out once, and not when signed out.
TEST_F(AuthStoreTest, UnauthorizedSignsOutOnce) {
    await(auth->bootstrap());
    auth->handleUnauthorized();
    QCoreApplication::processEvents();
    EXPECT_EQ(api.logouts, 0);

    await(auth->verifyEmailOtp(u"u1"_s, u"000000"_s));
    auth->handleUnauthorized();
    // Comes before the event loop has run, as when two requests fail together; the sign-out
    // already under way must absorb it.
    auth->handleUnauthorized();
    ASSERT_TRUE(waitUntil([&] { return auth->status() == Status::Anon; }, 2000));
    EXPECT_EQ(api.logouts, 1);
    EXPECT_FALSE(await(sessions->load()));
}

// A change the controller makes on its own (a refresh answered 400) reaches
// the screens.
TEST_F(AuthStoreTest, FollowsTheControllerSigningOut) {
    await(auth->bootstrap());
    await(auth->verifyEmailOtp(u"u1"_s, u"000000"_s));
    api.refreshes.push_back([]() -> plix::LoginResponse {
        throw plix::ApiResponseError(400, u"refresh token expired"_s, {}, 400);
    });
    // Goes to the controller directly, so the store can learn of the sign-out only by following
    // the controller.
    EXPECT_FALSE(await(controller->refreshSession()));
    EXPECT_EQ(auth->status(), Status::Anon);
}

namespace {

QList<QJsonObject> oneIsland() {
    return {QJsonObject{{u"spaceNo"_s, u"s1"_s}}};
}

} // namespace

// Two refreshes for one user share one request; the start-up one comes from
// bootstrap.
TEST_F(AuthStoreTest, SpacesRefreshIsSingleFlightPerUser) {
    await(auth->bootstrap());
    EXPECT_FALSE(await(auth->refreshSpaces())); // signed out
    await(auth->verifyEmailOtp(u"u1"_s, u"000000"_s));
    // Copies of a Deferred share one result, so resolving this one also answers the copy held by
    // the fake.
    plix::Deferred<QList<QJsonObject>> answer;
    api.spacesAnswer = answer;
    std::optional<bool> first, second;
    // The task starts running at the call and goes on after its handle is dropped. Its captures
    // live in the lambda object, so `run` and the results must stay alive until both tasks have
    // finished, which the wait below ensures.
    auto run = [&](std::optional<bool> &out) -> QCoro::Task<> { out = co_await auth->refreshSpaces(); };
    run(first);
    run(second);
    // Counted while both refreshes are still open, so the second must have joined the first. It
    // also shows that signing in did not fetch the list.
    EXPECT_EQ(api.listSpacesCalls, 1);
    answer.resolve(oneIsland());
    ASSERT_TRUE(waitUntil([&] { return first && second; }, 2000));
    EXPECT_TRUE(*first);
    EXPECT_TRUE(*second);
}

// An answer that arrives after the account changed, or after the limit,
// changes nothing here.
TEST_F(AuthStoreTest, LateSpacesAnswerChangesNothing) {
    await(auth->bootstrap());
    await(auth->verifyEmailOtp(u"u1"_s, u"000000"_s));
    plix::Deferred<QList<QJsonObject>> answer;
    api.spacesAnswer = answer;
    std::optional<bool> late;
    auto run = [&](std::optional<bool> &out) -> QCoro::Task<> { out = co_await auth->refreshSpaces(); };
    run(late);
    // Changes the account while u1's request is open. The answer then brings one island, which
    // must not end up in u2's session.
    await(auth->verifyEmailOtp(u"u2"_s, u"000000"_s));
    answer.resolve(oneIsland());
    ASSERT_TRUE(waitUntil([&] { return late.has_value(); }, 2000));
    EXPECT_FALSE(*late);
    EXPECT_EQ(auth->userNo(), u"u2"_s);
    EXPECT_TRUE(auth->session()->spaces.isEmpty());

    plix::Deferred<QList<QJsonObject>> never;
    api.spacesAnswer = never;
    std::optional<bool> timedOut;
    run(timedOut);
    // The limit is measured on the store's clock, so the timeout comes without a real wait.
    clock.advance(AuthStore::kSpacesRefreshLimitMs);
    ASSERT_TRUE(waitUntil([&] { return timedOut.has_value(); }, 2000));
    EXPECT_FALSE(*timedOut);
    // Answers the fake's call, which is still suspended after the store gave up on it, so that its
    // coroutine can end.
    never.resolve({});
}
