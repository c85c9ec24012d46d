#include "app/features/frame/split_layout.h"
#include "core/time/manual_clock.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

using plix::app::SplitLayout;
using State = SplitLayout::State;

TEST(SplitLayout, WidthTable) {
    struct Case {
        int width;
        int height;
        State state;
    };
    const Case cases[] = {
        {739, 800, {}},
        {740, 800, {true, 300}}, // 281 clamped up
        {900, 800, {true, 342}},
        {1131, 800, {true, 430}},
        {1200, 800, {true, 430}}, // 456 clamped down
        {1200, 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitLayout::resolve(c.width, c.height), c.state) << c.width << "x" << c.height;
    EXPECT_EQ(SplitLayout::resolve(1200, 800, false), State{});
}

TEST(SplitLayout, AdoptsOnlyLayoutsThatHeldForTheSettleTime) {
    plix::ManualClock clock;
    SplitLayout layout(clock);
    QSignalSpy changed(&layout, &SplitLayout::changed);
    layout.setWindowSize(1200, 800); // the first size at once
    EXPECT_TRUE(layout.split());
    EXPECT_EQ(layout.listPaneWidth(), 430);

    // Back and forth faster than the settle time: no flip.
    for (int i = 0; i < 5; ++i) {
        layout.setWindowSize(700, 800);
        clock.advance(SplitLayout::kSettleMs - 50);
        layout.setWindowSize(1200, 800);
        clock.advance(SplitLayout::kSettleMs - 50);
    }
    EXPECT_TRUE(layout.split());
    EXPECT_EQ(changed.count(), 1);

    // A size that keeps changing restarts the wait; one that holds wins.
    layout.setWindowSize(700, 800);
    clock.advance(150);
    layout.setWindowSize(900, 800);
    clock.advance(150);
    EXPECT_EQ(layout.listPaneWidth(), 430);
    clock.advance(50);
    EXPECT_EQ(layout.listPaneWidth(), 342);
    EXPECT_EQ(changed.count(), 2);

    layout.setWindowSize(739, 800);
    clock.advance(SplitLayout::kSettleMs);
    EXPECT_FALSE(layout.split());

    // The launch settings can turn the split off.
    layout.setWindowSize(1200, 800);
    layout.setEnabled(false);
    clock.advance(SplitLayout::kSettleMs);
    EXPECT_FALSE(layout.split());
}
