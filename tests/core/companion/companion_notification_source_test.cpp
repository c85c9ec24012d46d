// The companion store seen through the notifier's interface: its candidates
// arrive with their recheck, its unread count is told only when it moves, and
// an ended subscription hears nothing more.
#include "core/companion/companion_notification_source.h"

#include "core/companion/companion_store.h"
#include "core/im/endpoint_registry.h"
#include "core/time/manual_clock.h"
#include "fake_companion_api.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

TEST(CompanionNotificationSource, HandsOnCandidatesAndUnreadMoves) {
    ManualClock clock;
    FakeCompanionApi api;
    CompanionEndpoints endpoints;
    endpoints.ensure = []() -> QCoro::Task<QString> { co_return u"ep-1"_s; };
    endpoints.isRejected = isEndpointRejectedError;
    CompanionStore store({&api, &clock, endpoints});
    store.setAccount(u"u1"_s, u"https://api.test"_s);
    CompanionNotificationSource source(store);

    QList<CompanionMessageCandidate> heard;
    int unreadMoves = 0;
    Subscription messages = source.subscribeMessages([&](const CompanionMessageCandidate &c) { heard << c; });
    const Subscription unread = source.subscribeUnread([&] { ++unreadMoves; });
    QStringList read;
    const Subscription reads = source.subscribeRead([&](const QString &id) { read << id; });

    api.addMany(2);
    await(store.refresh());
    EXPECT_EQ(unreadMoves, 0) << "nothing unread yet";

    api.add(api.agent, u"Low tide at noon"_s);
    api.unread = 1;
    await(store.refresh(CompanionRefreshKind::Realtime));
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].conversationId, u"bo-1"_s);
    EXPECT_EQ(heard[0].text, u"Low tide at noon"_s);
    ASSERT_TRUE(heard[0].canNotify);
    EXPECT_TRUE(heard[0].canNotify());
    EXPECT_EQ(source.unreadCount(), 1);
    EXPECT_EQ(unreadMoves, 1);

    // Another pass that leaves the count where it was tells nothing.
    await(store.refresh());
    EXPECT_EQ(unreadMoves, 1);

    // Muted meanwhile: the recheck says no.
    api.level = u"NONE"_s;
    api.version = 2;
    await(store.refresh());
    EXPECT_FALSE(heard[0].canNotify());

    messages.unsubscribe();
    api.add(api.agent, u"After the tide"_s);
    api.unread = 2;
    await(store.refresh(CompanionRefreshKind::Realtime));
    EXPECT_EQ(heard.size(), 1) << "an ended subscription hears nothing";
    EXPECT_EQ(unreadMoves, 2);

    // Read to the end: the notifier hears which conversation.
    EXPECT_TRUE(read.isEmpty());
    store.setFocused(u"bo-1"_s, true);
    await(store.refresh());
    EXPECT_TRUE(read.contains(u"bo-1"_s)) << read.join(u',').toStdString();
    EXPECT_EQ(source.unreadCount(), 0);
}

} // namespace
