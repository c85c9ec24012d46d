// A refresh on a profile other processes share: under the profile's lock,
// after re-reading the store, with the new tokens stored before they are used.
#include "core/session/refresh_lock.h"

#include "session_test_support.h"
#include "support/await.h"
#include "support/qt_printers.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::await;
using test::loginData;
using test::okWith;
using test::tokenFor;

// The path is used for two things: finding the pending sign-in request so that it can be answered,
// and nothing else is asserted about it.
const QString kVerifyEmail = u"/api/auth/verify-email-otp"_s;
const QString kRefresh = u"/api/auth/refresh-access-token"_s;
// A whole number of seconds, so dividing by 1000 for a token's expiry loses nothing.
constexpr qint64 kNowMs = 1'700'000'000'000;

// Grants every request at once and records what happened. It does not make a second caller wait,
// so it can show when a refresh holds the lock but not how two holders compete; the test of the
// real lock at the end covers that.
class FakeRefreshLock final : public SessionRefreshLock {
public:
    bool held = false;
    int taken = 0;

    // The count and the flag are set before the handle exists, so a test can tell that the lock
    // was taken even after it has been given back.
    QCoro::Task<std::unique_ptr<Held>> acquire() override {
        ++taken;
        held = true;
        co_return std::unique_ptr<Held>(new Release(*this));
    }
    // Fixed to the same moment tokenExpiringIn counts from, so a token's remaining life is exactly
    // the number the test passed in.
    qint64 wallMs() const override { return kNowMs; }

private:
    class Release final : public Held {
    public:
        explicit Release(FakeRefreshLock &lock) : lock_(lock) {}
        // Destroying the handle is the only release there is. The handle refers to the lock, so
        // the lock has to outlive it.
        ~Release() override { lock_.held = false; }

    private:
        FakeRefreshLock &lock_;
    };
};

// A token of user 7 that expires `secondsLeft` after now.
QString tokenExpiringIn(qint64 secondsLeft, int serial) {
    // The expiry is in seconds while kNowMs is in milliseconds: 600 seconds left gives
    // 1'700'000'000 + 600 = 1'700'000'600. The serial keeps two tokens different even when they
    // expire together.
    const QJsonObject payload{{u"sub"_s, u"7"_s}, {u"n"_s, serial}, {u"exp"_s, kNowMs / 1000 + secondsLeft}};
    return test::tokenWithPayload(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

class SharedProfileRefreshTest : public ::testing::Test {
protected:
    // Declared before the harness, which gets its address, so it is built first and destroyed
    // last.
    FakeRefreshLock lock;
    test::AuthHarness harness{&lock};

    // Starts the sign-in, answers its request, and only then awaits the task; awaiting first would
    // wait for a reply that is given by the next line. The session ends up with refresh token r1.
    AuthSession signIn() {
        auto task = harness.controller->verifyEmailOtp({u"ava@example.com"_s, u"000000"_s});
        EXPECT_TRUE(harness.answer(kVerifyEmail, okWith(loginData(tokenFor(u"7"_s), u"r1"_s))));
        return await(std::move(task));
    }
};

// What another process left in the store decides whether this one refreshes,
// and with which refresh token.
TEST(SharedProfileRefreshTableTest, TheStoredSessionIsReadAgainUnderTheLockFirst) {
    struct Case {
        const char *name;
        std::optional<AuthSession> stored; // written over the profile's session; nullopt: left as it is
        // Also says which refresh token the request must carry, which shows whether the stored
        // session or the one in memory was used.
        std::optional<QString> refreshWith; // nullopt: no request
        QString accessAfter;
    };
    // With 600 seconds left a token is used as it is; with 10 left it counts as about to expire
    // and is refreshed.
    const QString fresh = tokenExpiringIn(600, 2);
    const QString stale = tokenExpiringIn(10, 3);
    const Case cases[] = {
        {"nothing newer", std::nullopt, u"r1"_s, tokenFor(u"7"_s, 9)},
        {"newer and fresh", AuthSession{.userNo = u"7"_s, .accessToken = fresh, .refreshToken = u"r2"_s},
         std::nullopt, fresh},
        {"newer but about to expire", AuthSession{.userNo = u"7"_s, .accessToken = stale, .refreshToken = u"r3"_s},
         u"r3"_s, tokenFor(u"7"_s, 9)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new lock and harness for each case, so the counts below start at zero.
        FakeRefreshLock caseLock;
        test::AuthHarness process{&caseLock};
        auto signIn = process.controller->verifyEmailOtp({u"ava@example.com"_s, u"000000"_s});
        ASSERT_TRUE(process.answer(kVerifyEmail, okWith(loginData(tokenFor(u"7"_s), u"r1"_s))));
        await(std::move(signIn));
        // Written straight to the store, not through the controller, as another process would do
        // it. The controller itself signed in with r1.
        if (c.stored)
            await(process.store->save(*c.stored));

        auto refreshed = process.controller->refreshSession();
        // Where no request is expected, none is answered; the count after the refresh confirms
        // that none was sent.
        if (c.refreshWith) {
            ASSERT_TRUE(test::waitUntil([&] { return process.pendingAt(kRefresh) != nullptr; }, 2000));
            EXPECT_EQ(test::bodyOf(process.pendingAt(kRefresh)->request)[u"refreshToken"_s].toString(),
                      *c.refreshWith);
            process.pendingAt(kRefresh)->reply.resolve(okWith(loginData(tokenFor(u"7"_s, 9), u"r9"_s)));
        }
        const std::optional<AuthSession> after = await(std::move(refreshed));
        ASSERT_TRUE(after);
        EXPECT_EQ(after->accessToken, c.accessAfter);
        EXPECT_EQ(process.sentTo(kRefresh), c.refreshWith ? 1 : 0);
        // Taken once even when no request was needed: the stored session is read under the lock in
        // that case too.
        EXPECT_EQ(caseLock.taken, 1);
        EXPECT_FALSE(caseLock.held);
    }
}

TEST_F(SharedProfileRefreshTest, TheNewTokensAreStoredBeforeAnyoneUsesThemAndTheLockIsHeldUntilThen) {
    signIn();
    std::optional<QString> storedWhenInstalled;
    // Looks into the secret store at the very moment the change is announced. Reading after the
    // refresh had finished would not show which came first.
    const auto unsubscribe = harness.controller->subscribeSession([&](const SessionChange &change) {
        if (change.reason == SessionChangeReason::Refresh)
            storedWhenInstalled = await(harness.secrets.read(test::AuthHarness::kOrigin, kSessionTokensSecretName));
        return std::optional<QCoro::Task<>>();
    });
    auto refreshed = harness.controller->refreshSession();
    ASSERT_TRUE(test::waitUntil([&] { return harness.pendingAt(kRefresh) != nullptr; }, 2000));
    // The request is still unanswered here, so the lock covers the network call as well as the
    // writing.
    EXPECT_TRUE(lock.held);
    harness.pendingAt(kRefresh)->reply.resolve(okWith(loginData(tokenFor(u"7"_s, 2), u"r2"_s)));
    EXPECT_EQ(await(std::move(refreshed))->refreshToken, u"r2"_s);
    // Empty if no change with the reason Refresh was announced; the check also guards the
    // dereference on the next line.
    ASSERT_TRUE(storedWhenInstalled);
    EXPECT_TRUE(storedWhenInstalled->contains(u"r2"_s)) << "stored before the session changed";
    EXPECT_FALSE(lock.held);
    unsubscribe();
}

// The real lock: a second holder waits until the first lets go.
TEST(ProfileRefreshLockTest, OneHolderAtATimeAndAWaiterGetsItWhenReleased) {
    QTemporaryDir profile;
    ManualClock clock;
    // Two lock objects on one folder compete as two processes sharing a profile would.
    const auto first = createProfileRefreshLock(profile.path(), clock);
    const auto second = createProfileRefreshLock(profile.path(), clock);
    std::unique_ptr<SessionRefreshLock::Held> held = await(first->acquire());
    ASSERT_TRUE(held);
    bool secondHeld = false;
    // Named: the coroutine keeps a reference to the lambda's captures.
    const auto wait = [&]() -> QCoro::Task<std::unique_ptr<SessionRefreshLock::Held>> {
        auto got = co_await second->acquire();
        secondHeld = got != nullptr;
        co_return got;
    };
    auto waiting = wait();
    // Gives the waiter time and a turn of the event loop, so that a lock wrongly granted while the
    // first is held would show up in the next check.
    clock.advance(100);
    test::drainEvents();
    EXPECT_FALSE(secondHeld);
    held.reset();
    // The clock moves only when told to, so a waiter that sleeps between attempts needs this step
    // to notice the release.
    clock.advance(100);
    EXPECT_TRUE(await(std::move(waiting)));
    EXPECT_TRUE(secondHeld);
}

} // namespace
} // namespace plix
