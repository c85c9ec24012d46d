/*
 * Checks the rule that picks the shell's phase, then runs a whole start-up with a real controller
 * and session store over a fake API. The storage fails its reads at first, so the start fails, is
 * retried and ends at the login page. A sign-in and sign-out then show that the shell keeps
 * following the session after start-up.
 */
#include "app/nav/router.h"
#include "app/root/app_shell.h"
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
using Phase = AppShell::Phase;
using Status = AuthStore::Status;

TEST(AppShellPhase, Rule) {
    struct Row {
        ConsentStatus consent;
        bool fonts;
        Status auth;
        Phase phase;
    };
    // Missing consent wins over everything else. With consent granted, either missing fonts or an
    // unsettled session keeps the shell loading; signed in and signed out both count as ready.
    const Row rows[] = {
        {ConsentStatus::Required, true, Status::Authed, Phase::Consent},
        {ConsentStatus::Required, false, Status::Loading, Phase::Consent},
        {ConsentStatus::Granted, false, Status::Authed, Phase::Loading},
        {ConsentStatus::Granted, true, Status::Loading, Phase::Loading},
        {ConsentStatus::Granted, true, Status::Anon, Phase::Ready},
        {ConsentStatus::Granted, true, Status::Authed, Phase::Ready},
    };
    for (const Row &row : rows)
        EXPECT_EQ(AppShell::resolvePhase(row.consent, row.fonts, row.auth), row.phase);
}

namespace {

// Storage whose reads fail until told otherwise.
class FlakyStore final : public plix::KeyValueStore {
public:
    // Only get() looks at this flag; writes, removals and key listings go straight to the inner
    // store.
    bool failing = true;
    plix::MemoryKeyValueStore inner;
    QCoro::Task<std::optional<QString>> get(QString key) override {
        // This is a plain function, not a coroutine, so the error leaves the call itself and not a
        // later co_await.
        if (failing)
            throw plix::StorageError(u"disk unavailable"_s);
        return inner.get(key);
    }
    QCoro::Task<> set(QString key, QString value) override { return inner.set(key, value); }
    QCoro::Task<> remove(QString key) override { return inner.remove(key); }
    QCoro::Task<QStringList> keys(QString prefix) override { return inner.keys(prefix); }
    QCoro::Task<> removeMany(QStringList keys) override { return inner.removeMany(keys); }
};

} // namespace

// Start-up routes by the restored session; a failed start stays loading but
// offers a retry; a later sign-out routes to "/login".
TEST(AppShellStart, RoutesAndRetries) {
    test::FakeAuthApi api;
    FlakyStore storage;
    plix::MemorySecretStore secrets;
    // Each object here is built on earlier ones, so the order of the declarations matters.
    auto sessions = plix::createSessionStore(storage, secrets, [] { return u"https://api.test"_s; });
    plix::AuthController controller(api, *sessions);
    plix::ManualClock clock;
    AuthStore auth(controller, clock);
    Router router(u"/login"_s);
    AppShell shell(auth, router, [] { return true; });

    shell.start();
    ASSERT_TRUE(waitUntil([&] { return shell.startupFailed(); }, 2000));
    EXPECT_EQ(shell.phase(), Phase::Loading);

    // Reads must work before the retry, or the second start would fail like the first.
    storage.failing = false;
    shell.retry();
    ASSERT_TRUE(waitUntil([&] { return shell.phase() == Phase::Ready; }, 2000));
    EXPECT_FALSE(shell.startupFailed());
    EXPECT_EQ(router.stack(), QStringList{u"/login"_s});

    await(auth.verifyEmailOtp(u"u1"_s, u"000000"_s));
    // The test moves to "/" itself, so the "/login" below can only come from the sign-out.
    router.replace(u"/"_s);
    await(auth.signOut());
    EXPECT_EQ(router.stack(), QStringList{u"/login"_s});
}
