/*
 * Checks how an abort travels from a controller to its signals, their copies and combinations of
 * signals. Tests subscribe callbacks that count or record their calls, abort, and then read the
 * signal's state. No event loop runs here, so each callback has to run inside abort() itself.
 * thrownName() turns the stored reason into a name that can be compared.
 */
#include "core/async/abort_signal.h"

#include "core/errors/error.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <gtest/gtest.h>

#include <memory>

using namespace plix;
using namespace Qt::StringLiterals;

namespace {

// Returns an empty name when nothing is thrown. An exception of a type other than Error passes
// through and fails the test.
QString thrownName(const AbortSignal &signal) {
    try {
        signal.throwIfAborted();
    } catch (const Error &e) {
        return e.name();
    }
    return {};
}

} // namespace

TEST(AbortSignal, AbortsOnceAndRunsCallbacksInOrderSynchronously) {
    AbortController controller;
    const AbortSignal signal = controller.signal();
    QStringList calls;
    // Declared before the first subscription so that its callback can capture it; it is filled
    // only afterwards.
    AbortSubscription dropped;
    auto first = signal.subscribe([&] {
        calls << u"first"_s;
        dropped.reset(); // a callback may unsubscribe a later one
    });
    dropped = signal.subscribe([&] { calls << u"dropped"_s; });
    auto last = signal.subscribe([&] { calls << u"last"_s; });

    EXPECT_FALSE(signal.aborted());
    EXPECT_FALSE(signal.reason());
    EXPECT_EQ(thrownName(signal), QString());

    EXPECT_TRUE(controller.abort());
    EXPECT_EQ(calls, (QStringList{u"first"_s, u"last"_s}));
    // The second abort reports false and its reason is discarded, so the name checked below is
    // still AbortError.
    EXPECT_FALSE(controller.abort(TimeoutError()));
    EXPECT_EQ(calls.size(), 2);
    EXPECT_TRUE(signal.aborted());
    EXPECT_EQ(thrownName(signal), u"AbortError");

    // On an aborted signal nothing is ever called.
    auto late = signal.subscribe([&] { calls << u"late"_s; });
    EXPECT_FALSE(late.isActive());
}

TEST(AbortSignal, KeepsTheGivenReasonAndCopiesShareState) {
    AbortController controller;
    const AbortSignal copy = controller.signal();
    controller.abort(TimeoutError());
    EXPECT_EQ(thrownName(copy), u"TimeoutError");

    const AbortSignal ready = AbortSignal::alreadyAborted();
    EXPECT_TRUE(ready.aborted());
    EXPECT_EQ(thrownName(ready), u"AbortError");
    // A default-made signal belongs to no controller and counts as not aborted.
    EXPECT_FALSE(AbortSignal().aborted());
}

TEST(AbortSignal, ResetSubscriptionIsNotCalled) {
    AbortController controller;
    int calls = 0;
    {
        // The subscription ends with this scope, before the abort.
        auto scoped = controller.signal().subscribe([&] { ++calls; });
        EXPECT_TRUE(scoped.isActive());
    }
    controller.abort();
    EXPECT_EQ(calls, 0);
}

TEST(AbortSignal, ContextCallbackRunsOnlyWhileTheContextLives) {
    AbortController controller;
    int kept = 0;
    int gone = 0;
    QObject keptContext;
    auto goneContext = std::make_unique<QObject>();
    controller.signal().onAbort(&keptContext, [&] { ++kept; });
    controller.signal().onAbort(goneContext.get(), [&] { ++gone; });
    // The context goes away before the abort, and its callback has to go with it.
    goneContext.reset();

    controller.abort();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(gone, 0);
}

// The first callback destroys the controller while its abort() is still running. The second must
// run all the same, so the loop over callbacks cannot depend on the controller staying alive.
TEST(AbortSignal, CallbackMayDestroyTheController) {
    auto controller = std::make_unique<AbortController>();
    int after = 0;
    auto destroy = controller->signal().subscribe([&] { controller.reset(); });
    auto later = controller->signal().subscribe([&] { ++after; });
    controller->abort();
    EXPECT_EQ(after, 1);
}

TEST(AnySignal, AbortsWithTheFirstSourceReason) {
    AbortController a;
    AbortController b;
    const AbortSignal any = anySignal(a.signal(), b.signal(), AbortSignal());
    EXPECT_FALSE(any.aborted());

    b.abort(TimeoutError());
    EXPECT_EQ(thrownName(any), u"TimeoutError");
    // A later abort of another source must not replace the reason already taken.
    a.abort();
    EXPECT_EQ(thrownName(any), u"TimeoutError");
}

TEST(AnySignal, AlreadyAbortedSourceAbortsAtOnceAndPlainSignalsNever) {
    AbortController live;
    // The combination is aborted as soon as it is made, without waiting for an event from the live
    // source.
    EXPECT_EQ(thrownName(anySignal(live.signal(), AbortSignal::alreadyAborted(std::make_exception_ptr(TimeoutError())))),
              u"TimeoutError");
    EXPECT_FALSE(anySignal(AbortSignal(), AbortSignal()).aborted());
}

TEST(AnySignal, DroppedCombinationLeavesItsSources) {
    AbortController source;
    int combinedCalls = 0;
    {
        // Both the subscription and the combined signal are gone before the source aborts, so the
        // source must not keep a callback into either.
        const AbortSignal any = anySignal(source.signal());
        auto sub = any.subscribe([&] { ++combinedCalls; });
    }
    // Nothing of the dropped combination may run (ASan checks for dangling).
    source.abort();
    EXPECT_EQ(combinedCalls, 0);
}
