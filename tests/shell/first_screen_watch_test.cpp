#include "shell/first_screen_watch.h"

#include "core/time/manual_clock.h"
#include "support/await.h"

#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::shell;

namespace {

constexpr qint64 kFallbackMs = 2'000;

class FirstScreenWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(200, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Lets the window draw a frame and its signal arrive.
    void drawFrame() {
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.update();
        ASSERT_TRUE(test::waitUntil([&] { return !swapped.isEmpty(); }));
        test::drainEvents();
    }

    QQuickWindow window;
    ManualClock clock;
    FirstScreenWatch watch{window, clock, kFallbackMs};
    QSignalSpy shown{&watch, &FirstScreenWatch::shown};
};

} // namespace

// Frames before the screen is ready (the start page) do not count; the
// first frame after it does, once.
TEST_F(FirstScreenWatchTest, TheFirstFrameAfterReadyIsTheFirstScreen) {
    drawFrame();
    EXPECT_EQ(shown.count(), 0);

    watch.markReady();
    drawFrame();
    EXPECT_EQ(shown.count(), 1);

    watch.markReady();
    drawFrame();
    clock.advance(kFallbackMs);
    EXPECT_EQ(shown.count(), 1);
}

// A screen that never draws still lets the waiting work go.
TEST_F(FirstScreenWatchTest, WithoutAFrameTheFallbackFires) {
    watch.markReady();
    clock.advance(kFallbackMs - 1);
    EXPECT_EQ(shown.count(), 0);
    clock.advance(1);
    EXPECT_EQ(shown.count(), 1);
    drawFrame();
    EXPECT_EQ(shown.count(), 1);
}
