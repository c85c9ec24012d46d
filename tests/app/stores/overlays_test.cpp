/*
 * Checks toasts, which expire by a manual clock and are capped in number, and alerts, which queue
 * behind each other. Alert requests are coroutines that stay suspended until an answer or the
 * host's destruction settles them.
 */
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
#include "core/time/manual_clock.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::app;
using plix::test::waitUntil;

TEST(ToastHost, ExpireAndCap) {
    plix::ManualClock clock;
    ToastHost toasts(clock);
    toasts.show(u"one"_s);
    clock.advance(1000);
    toasts.show(u"two"_s, u"error"_s);
    // An empty text adds no toast, so the size stays at two.
    toasts.show(u""_s);
    EXPECT_EQ(toasts.toasts().size(), 2);
    // At 3000 ms "one" has expired, but "two", shown at 1000 ms, is only 2000 ms old.
    clock.advance(2000);
    ASSERT_EQ(toasts.toasts().size(), 1);
    EXPECT_EQ(toasts.toasts().first().toMap().value(u"text"_s), u"two"_s);
    toasts.show(u"three"_s);
    toasts.show(u"four"_s);
    toasts.show(u"five"_s);
    EXPECT_EQ(toasts.toasts().size(), ToastHost::kMaxShown);
    clock.advance(ToastHost::kShowMs);
    EXPECT_TRUE(toasts.toasts().isEmpty());
}

TEST(AlertHost, OneAtATimeAndSettledOnEveryPath) {
    std::optional<int> first, second, third;
    auto host = std::make_unique<AlertHost>();
    AlertRequest request;
    request.title = u"T"_s;
    request.buttons = QStringList{u"No"_s, u"Yes"_s};
    auto ask = [&](std::optional<int> &out) -> QCoro::Task<> { out = co_await host->ask(request); };
    ask(first);
    ask(second);
    ask(third);
    EXPECT_TRUE(host->showing());
    // Index 1 is "Yes"; answering it lets the second request take its turn.
    host->answer(1);
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }, 1000));
    EXPECT_EQ(*first, 1);
    host->answer(7); // not a button: dismissed
    ASSERT_TRUE(waitUntil([&] { return second.has_value(); }, 1000));
    EXPECT_EQ(*second, -1);
    // Destroying the host settles the waiting request as dismissed, so its coroutine does not
    // hang.
    host.reset();
    ASSERT_TRUE(waitUntil([&] { return third.has_value(); }, 1000));
    EXPECT_EQ(*third, -1);
}
