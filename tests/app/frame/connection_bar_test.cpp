/*
 * Drives the connection bar with line statuses, network reachability and a manual clock, and
 * checks which state it shows. A lost line stays hidden for a grace time, then shows as
 * connecting, and as unreachable once kUnreachableMs has passed since the first failure. A ready
 * line hides the bar, while a retry or a returning network starts a new count. Time moves only
 * through advance(), so the limits are tested to the millisecond without waiting.
 */
#include "app/features/frame/connection_bar.h"

#include "core/http/network_watch.h"
#include "core/time/manual_clock.h"

#include <gtest/gtest.h>

using plix::RealtimeStatus;
using plix::app::ConnectionBar;
using State = ConnectionBar::State;
using Reach = QNetworkInformation::Reachability;

namespace {

// The bar is built from the clock and network, so they are declared before it and outlive it. Its
// callback captures this, so a fixture must stay where it was built.
struct BarFixture {
    plix::ManualClock clock;
    // With no system source, reachability changes only when a test sets it.
    plix::NetworkWatch network{plix::NetworkWatch::Source::None};
    int retries = 0;
    ConnectionBar bar{clock, network, [this] { ++retries; }};
};

} // namespace

TEST(ConnectionBar, StaysQuietThroughAShortReconnection) {
    BarFixture f;
    EXPECT_EQ(f.bar.state(), State::Hidden); // signed out: idle line
    f.bar.setLineStatus(RealtimeStatus::Ready);
    f.bar.setLineStatus(RealtimeStatus::Closed);
    f.bar.setLineStatus(RealtimeStatus::Connecting);
    f.clock.advance(ConnectionBar::kGraceMs - 1);
    EXPECT_EQ(f.bar.state(), State::Hidden);
    f.bar.setLineStatus(RealtimeStatus::Ready);
    // Long enough to reach the unreachable state if Ready had not ended the earlier count.
    f.clock.advance(ConnectionBar::kUnreachableMs);
    EXPECT_EQ(f.bar.state(), State::Hidden);
    // A quiet line that keeps its socket says nothing either.
    f.bar.setLineStatus(RealtimeStatus::Stale);
    f.clock.advance(ConnectionBar::kUnreachableMs);
    EXPECT_EQ(f.bar.state(), State::Hidden);
}

TEST(ConnectionBar, ConnectingThenUnreachableCountedFromTheFirstFailure) {
    BarFixture f;
    f.bar.setLineStatus(RealtimeStatus::Connecting); // a start with the service down
    f.clock.advance(ConnectionBar::kGraceMs);
    EXPECT_EQ(f.bar.state(), State::Connecting);
    EXPECT_EQ(f.bar.textKey(), u"connection.connecting");
    EXPECT_FALSE(f.bar.canRetry());
    // The back-off's closes and new attempts do not restart the count.
    f.bar.setLineStatus(RealtimeStatus::Closed);
    f.clock.advance(4'000);
    f.bar.setLineStatus(RealtimeStatus::Connecting);
    // Adds up to one millisecond short of the limit: kGraceMs, 4'000 and this step make
    // kUnreachableMs - 1.
    f.clock.advance(ConnectionBar::kUnreachableMs - ConnectionBar::kGraceMs - 4'000 - 1);
    EXPECT_EQ(f.bar.state(), State::Connecting);
    f.clock.advance(1);
    EXPECT_EQ(f.bar.state(), State::Unreachable);
    EXPECT_EQ(f.bar.textKey(), u"connection.unreachable");
    EXPECT_TRUE(f.bar.canRetry());

    f.bar.setLineStatus(RealtimeStatus::Ready);
    EXPECT_EQ(f.bar.state(), State::Hidden);
    EXPECT_TRUE(f.bar.textKey().isEmpty());
}

TEST(ConnectionBar, RetryReconnectsAndStartsAFreshCount) {
    BarFixture f;
    f.bar.setLineStatus(RealtimeStatus::Closed);
    f.clock.advance(ConnectionBar::kUnreachableMs);
    ASSERT_EQ(f.bar.state(), State::Unreachable);
    f.bar.retry();
    EXPECT_EQ(f.retries, 1);
    EXPECT_EQ(f.bar.state(), State::Connecting); // at once, no grace
    // The full time runs again from the retry, though the line has been closed for longer than
    // that already.
    f.clock.advance(ConnectionBar::kUnreachableMs - 1);
    EXPECT_EQ(f.bar.state(), State::Connecting);
    f.clock.advance(1);
    EXPECT_EQ(f.bar.state(), State::Unreachable);

    // Nothing to retry on a ready line.
    f.bar.setLineStatus(RealtimeStatus::Ready);
    f.bar.retry();
    EXPECT_EQ(f.retries, 1);
    EXPECT_EQ(f.bar.state(), State::Hidden);
}

TEST(ConnectionBar, WaitsForNetworkWhileTheSystemKnowsThereIsNone) {
    BarFixture f;
    f.bar.setLineStatus(RealtimeStatus::Ready);
    f.network.setReachability(Reach::Disconnected);
    EXPECT_EQ(f.bar.state(), State::Hidden); // the line itself has not noticed yet
    f.bar.setLineStatus(RealtimeStatus::Closed);
    EXPECT_EQ(f.bar.state(), State::WaitingForNetwork); // no grace: the system said so
    EXPECT_EQ(f.bar.textKey(), u"connection.waitingForNetwork");
    // However long the network is away, the wait never turns into unreachable.
    f.clock.advance(ConnectionBar::kUnreachableMs * 3);
    EXPECT_EQ(f.bar.state(), State::WaitingForNetwork);

    // Back online: a fresh try, not an instant "Couldn't reach".
    f.network.setReachability(Reach::Online);
    EXPECT_EQ(f.bar.state(), State::Connecting);
    // The count starts when the network returns, not when the line closed.
    f.clock.advance(ConnectionBar::kUnreachableMs);
    EXPECT_EQ(f.bar.state(), State::Unreachable);
    f.bar.setLineStatus(RealtimeStatus::Ready);
    EXPECT_EQ(f.bar.state(), State::Hidden);
}
