/*
 * Runs the capability detector against a private session bus, first with nothing on it and then
 * with fake services added step by step, and compares each answer. Detection is asynchronous, so
 * the helper pumps the event loop until the detector's signal delivers its result.
 */
#include "shell/desktop_caps.h"
#include "support/await.h"
#include "support/fake_desktop_services.h"
#include "support/private_session_bus.h"

#include <gtest/gtest.h>

using namespace plix::shell;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

std::optional<DesktopCaps> detect() {
    DesktopCapsDetector detector;
    std::optional<DesktopCaps> caps;
    QObject::connect(&detector, &DesktopCapsDetector::detected, [&](const DesktopCaps &found) { caps = found; });
    detector.start();
    // The wait's own result is dropped: on a timeout caps stays empty, and the caller's
    // ASSERT_TRUE on the optional fails.
    waitUntil([&] { return caps.has_value(); });
    return caps;
}

// One private bus per process: the table runs in one test.
TEST(DesktopProbe, FindsTheTrayHostAndTheNotificationServersCapabilities) {
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    auto nothing = detect();
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(nothing->tray);
    EXPECT_FALSE(nothing->notifications);

    FakeNotificationServer server({u"actions"_s});
    ASSERT_TRUE(server.start());
    auto watcherWithoutHost = std::make_unique<FakeStatusNotifierWatcher>(false);
    ASSERT_TRUE(watcherWithoutHost->start());
    auto plain = detect();
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->tray) << "a watcher with no host draws nothing";
    EXPECT_TRUE(plain->notifications);
    EXPECT_TRUE(plain->notificationActions);
    EXPECT_FALSE(plain->notificationBodyMarkup);
    // Destroyed before the second fake of this class starts, so the next answer comes from the
    // watcher with a host alone.
    watcherWithoutHost.reset();

    FakeStatusNotifierWatcher watcher(true);
    ASSERT_TRUE(watcher.start());
    auto withTray = detect();
    ASSERT_TRUE(withTray);
    EXPECT_TRUE(withTray->tray);
}

} // namespace
