/*
 * Feeds a run of counts to the launcher badge and compares the updates that a fake dock receives
 * over a private session bus.
 */
#include "shell/notify/launcher_badge.h"
#include "support/await.h"
#include "support/fake_desktop_services.h"
#include "support/private_session_bus.h"

#include <QtDBus/QDBusConnection>

#include <gtest/gtest.h>

using namespace plix::shell;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

TEST(LauncherBadge, SendsTheCountOnlyWhenItChangesAndHidesItAtZero) {
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    FakeLauncherDock dock;
    ASSERT_TRUE(dock.listen());
    LauncherBadge badge(QDBusConnection::sessionBus(), u"com.example.plix"_s);
    // Five calls give three updates: the second 3 repeats the first, and -2 is treated as the 0
    // just sent.
    for (qint64 count : {3, 3, 0, -2, 150})
        badge.setCount(count);
    ASSERT_TRUE(waitUntil([&] { return dock.updates.size() == 3; }));
    // Gives a surplus fourth update time to arrive before the exact count is checked.
    drainEvents();
    ASSERT_EQ(dock.updates.size(), 3);
    const QList<std::pair<qint64, bool>> expected = {{3, true}, {0, false}, {150, true}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dock.updates[i].appUri, u"application://com.example.plix.desktop"_s) << i;
        EXPECT_EQ(dock.updates[i].count, expected[i].first) << i;
        EXPECT_EQ(dock.updates[i].visible, expected[i].second) << i;
    }
}

} // namespace
