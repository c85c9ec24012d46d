/*
 * Checks that a token captured from a guard is current only until the guard's next reset or its
 * destruction. Tokens are compared by generation, not by key, so going back to the same key does
 * not revive an old one.
 */
#include "core/async/scope_guard.h"

#include "core/errors/error.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace plix;
using namespace Qt::StringLiterals;

TEST(ScopeGuard, TokensLapseOnEveryResetEvenToTheSameKey) {
    ScopeGuard guard(u"https://api|1001"_s);
    QSignalSpy changed(&guard, &ScopeGuard::scopeChanged);
    const ScopeToken before = guard.capture();
    EXPECT_TRUE(before.isCurrent());
    EXPECT_EQ(before.key(), u"https://api|1001"_s);
    EXPECT_NO_THROW(before.check());

    guard.reset(u"https://api|1002"_s);
    const ScopeToken other = guard.capture();
    guard.reset(u"https://api|1002"_s); // signed out and in again as the same user

    EXPECT_FALSE(before.isCurrent());
    EXPECT_FALSE(other.isCurrent());
    const ScopeToken now = guard.capture();
    EXPECT_TRUE(now.isCurrent());
    // Two resets add two generations, although the second one kept the key.
    EXPECT_EQ(now.generation(), before.generation() + 2);

    // The second reset is announced too, with the key and the new generation as signal arguments.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toString(), u"https://api|1002"_s);
    EXPECT_EQ(changed.at(1).at(1).toULongLong(), guard.generation());
}

TEST(ScopeGuard, CheckThrowsRequestContextChanged) {
    auto guard = std::make_unique<ScopeGuard>(u"a|1"_s);
    const ScopeToken token = guard->capture();
    guard->reset(u"a|2"_s);
    try {
        token.check();
        FAIL() << "check() passed on a lapsed token";
    } catch (const ScopeChangedError &e) {
        EXPECT_EQ(e.message(), u"Request context changed");
    }

    // A token outliving its guard, or never captured, is never current.
    const ScopeToken orphan = guard->capture();
    // This resets the unique_ptr and so destroys the guard, unlike guard->reset() above, which
    // only changes the key.
    guard.reset();
    EXPECT_FALSE(orphan.isCurrent());
    EXPECT_THROW(orphan.check(), ScopeChangedError);
    EXPECT_FALSE(ScopeToken().isCurrent());
}
