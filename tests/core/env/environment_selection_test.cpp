/*
 * Checks how the chosen environment is loaded, changed and stored, and what a switch clears.
 * EnvironmentSelection reads the stored choice into an EnvironmentState once, and
 * switchEnvironmentWithReset closes realtime, signs out, clears the store and then selects the new
 * environment. GatedStore supplies the evidence: held reads let a selection overtake the load, and
 * its call list shows the order of the store work.
 */
#include "core/env/environment_selection.h"
#include "core/env/environment_switch.h"

#include "core/errors/error.h"
#include "gated_store.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

class EnvironmentSelectionTest : public ::testing::Test {
protected:
    // state and store come before selection because members are initialised in declaration order
    // and selection is built from both.
    EnvironmentState state{{{u"dev"_s, {u"https://d"_s, u"wss://d/ws"_s}}, {u"prod"_s, {u"https://p"_s, u"wss://p/ws"_s}}},
                           {}};
    test::GatedStore store;
    EnvironmentSelection selection{state, store};
};

TEST_F(EnvironmentSelectionTest, StartUpAppliesTheStoredChoiceOnlyWhenValid) {
    // An unknown name, no stored value and a failing store all fall back to prod; the last row
    // stores a valid "dev" that cannot be read.
    const struct {
        std::optional<QString> stored;
        bool failing;
        QString expected;
    } cases[] = {{u"dev"_s, false, u"dev"_s},
                 {u"staging"_s, false, u"prod"_s},
                 {std::nullopt, false, u"prod"_s},
                 {u"dev"_s, true, u"prod"_s}};
    for (const auto &c : cases) {
        // Each row needs its own state and selection, since a settled selection does not load
        // again.
        EnvironmentState fresh(state.table(), {});
        test::GatedStore backing;
        if (c.stored)
            test::await(backing.memory.set(ENVIRONMENT_STORAGE_KEY, *c.stored));
        if (c.failing)
            backing.memory.setFailure(u"disk gone"_s);
        EnvironmentSelection subject(fresh, backing);
        test::await(subject.ensureEnvironmentReady());
        EXPECT_EQ(fresh.current(), c.expected) << c.stored.value_or(u"-"_s).toStdString();
        // A failed load settles too, so callers are not left waiting for it.
        EXPECT_TRUE(subject.isSettled());
    }
}

TEST_F(EnvironmentSelectionTest, ConcurrentCallersShareOneLoadAndExplicitSelectionWins) {
    test::await(store.memory.set(ENVIRONMENT_STORAGE_KEY, u"prod"_s));
    store.holdReads = true;
    auto first = selection.ensureEnvironmentReady();
    auto second = selection.ensureEnvironmentReady();
    // Writes do not pass the gate, so this finishes while the load is still parked in its read.
    test::await(selection.applyEnvironmentSelection(u"dev"_s));
    // The load now gets its answer from the store, and must neither move the state off "dev" nor
    // start a second read.
    store.gate.resolve();
    test::await(std::move(first));
    test::await(std::move(second));
    EXPECT_EQ(store.reads, 1);
    EXPECT_EQ(state.current(), u"dev"_s);
    EXPECT_EQ(store.memory.entries().value(ENVIRONMENT_STORAGE_KEY), u"dev"_s);
    test::await(selection.ensureEnvironmentReady());
    EXPECT_EQ(store.reads, 1);
}

TEST_F(EnvironmentSelectionTest, SwitchResetsInOrderAndKeepsDeviceWideKeys) {
    // The version is part of what is kept: the ad-facts key survives under v1 and goes under v2.
    const QStringList kept = {u"@plix/color_mode_v1"_s, u"@plix/ad-facts/v1/x"_s, u"plix.oyster.menu-guide.v1:u1"_s,
                              u"friend.clipboard.lastHandledChangeCount"_s};
    const QStringList dropped = {u"@plix/inbox_v2/https://p|u1"_s, u"plix.drafts"_s, u"@plix/ad-facts/v2/x"_s};
    for (const QString &key : kept + dropped)
        test::await(store.memory.set(key, u"1"_s));
    QStringList steps;
    EnvironmentSwitchSteps switchSteps{
        .closeRealtime = [&] { steps << u"close"_s; },
        .signOut = [&]() -> QCoro::Task<> {
            steps << u"signOut"_s;
            // A failed sign-out must not stop the switch. The co_return after it makes the lambda
            // a coroutine, so the error surfaces when the task is awaited and not from the call
            // itself.
            throw Error(u"Error"_s, u"offline"_s);
            co_return;
        },
        .store = &store,
        .selection = &selection,
    };
    store.calls.clear();
    test::await(switchEnvironmentWithReset(switchSteps, u"dev"_s));
    EXPECT_EQ(steps, (QStringList{u"close"_s, u"signOut"_s}));
    EXPECT_EQ(state.current(), u"dev"_s);
    QStringList remaining = store.memory.entries().keys();
    // The switch stores its own choice, which is neither a kept nor a dropped key.
    remaining.removeAll(ENVIRONMENT_STORAGE_KEY);
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(remaining, expected);
    // One listing, one bulk removal, then the new choice: the choice is written after the
    // clearing, not before.
    ASSERT_EQ(store.calls.size(), 3);
    EXPECT_EQ(store.calls[0], u"keys"_s);
    EXPECT_TRUE(store.calls[1].startsWith(u"removeMany "_s));
    EXPECT_EQ(store.calls[2], u"set "_s + ENVIRONMENT_STORAGE_KEY);
}

TEST_F(EnvironmentSelectionTest, ClearingIgnoresStoreFailures) {
    // With the store failing, the clearing can do nothing, but the caller must not see an
    // exception.
    store.memory.setFailure(u"disk gone"_s);
    EXPECT_NO_THROW(test::await(clearCrossEnvCache(store)));
}

} // namespace
} // namespace plix
