/*
 * Drives MainTabs through a real Router, a hand-moved clock and a recording analytics sink, and
 * checks what a press does to the route stack, the current tab and the recorded events. Time moves
 * only when a test advances the clock, so double presses and layout settling are exact to the
 * millisecond. The last test adds a SplitLayout and follows a conversation between the side pane
 * and the full frame.
 */
#include "app/features/frame/main_tabs.h"
#include "app/features/frame/split_layout.h"
#include "app/nav/router.h"
#include "core/http/http_session.h"
#include "core/time/manual_clock.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::app;

namespace {

struct RecordingSink final : plix::AnalyticsSink {
    QStringList tabs;
    void track(const QString &event, const QJsonObject &properties) override {
        if (event == u"app_tab_show"_s)
            tabs.append(properties.value(u"tab"_s).toString());
    }
};

class MainTabsTest : public ::testing::Test {
protected:
    QStringList names() const {
        QStringList out;
        const QVariantList list = tabs.tabs();
        for (const QVariant &tab : list)
            out.append(tab.toMap().value(u"name"_s).toString());
        return out;
    }

    plix::ManualClock clock;
    Router router{u"/"_s};
    RecordingSink sink;
    bool dockShown = false;
    // Stays the last member: it takes the addresses of those above, and construction already
    // records a tab in the sink. The lambda reads dockShown on each call, so a test can change it
    // later.
    MainTabs tabs{{.router = &router, .clock = &clock, .analytics = &sink, .dockTabShown = [this] { return dockShown; }}};
};

} // namespace

TEST(MainTabsBadge, LabelTable) {
    // 99 is the last count shown as a number; 100 and up share one label, and zero or below gives
    // an empty one.
    const std::pair<qint64, QString> cases[] = {
        {-3, u""_s}, {0, u""_s}, {1, u"1"_s}, {42, u"42"_s}, {99, u"99"_s}, {100, u"..."_s}, {12345, u"..."_s},
    };
    for (const auto &[unread, label] : cases)
        EXPECT_EQ(MainTabs::badgeLabel(unread), label) << unread;
}

TEST_F(MainTabsTest, BarOrderTabsAndBadge) {
    EXPECT_EQ(names(), (QStringList{u"messages"_s, u"missions"_s, u"me"_s})); // no Docks in this market
    dockShown = true;
    EXPECT_EQ(names(), (QStringList{u"messages"_s, u"dock"_s, u"missions"_s, u"me"_s}));
    QSignalSpy changed(&tabs, &MainTabs::tabsChanged);
    tabs.setUnreadTotal(100);
    EXPECT_EQ(tabs.messagesBadge(), u"..."_s);
    EXPECT_EQ(tabs.tabs().first().toMap().value(u"badge"_s), u"..."_s);
    tabs.setUnreadTotal(250); // same label: nothing to redraw
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(MainTabsTest, PressesSwitchTabsAndRecordEachFocus) {
    // No press has happened yet: starting on "/" already counts as a focus on Messages.
    EXPECT_EQ(sink.tabs, QStringList{u"messages"_s});
    tabs.press(u"me"_s);
    EXPECT_EQ(router.stack(), QStringList{u"/me"_s});
    EXPECT_EQ(tabs.current(), u"me"_s);
    tabs.press(u"dock"_s); // not offered: nothing
    EXPECT_EQ(tabs.current(), u"me"_s);

    // A conversation opened over the tabs keeps its tab current; a press on
    // another tab closes it.
    router.push(u"/chat/group/g1"_s);
    EXPECT_EQ(tabs.current(), u"me"_s);
    tabs.press(u"messages"_s);
    // The press replaces the whole stack, so neither /me nor the conversation is left to go back
    // to.
    EXPECT_EQ(router.stack(), QStringList{u"/"_s});

    tabs.setTransitionRunning(true);
    tabs.press(u"missions"_s);
    // A press during a transition is dropped, not queued, which is why missions is pressed again
    // below and recorded once.
    EXPECT_EQ(tabs.current(), u"messages"_s);
    tabs.setTransitionRunning(false);
    tabs.press(u"missions"_s);
    EXPECT_EQ(sink.tabs, (QStringList{u"messages"_s, u"me"_s, u"messages"_s, u"missions"_s}));
}

TEST_F(MainTabsTest, SecondMessagesPressWithin300msScrollsToNextUnread) {
    QSignalSpy scroll(&tabs, &MainTabs::scrollToNextUnread);
    tabs.press(u"messages"_s);
    // With presses at 0, 299 and 599 ms, the second is inside the 300 ms window. The third comes
    // exactly 300 ms after the second, and the limit itself is already too late.
    clock.advance(MainTabs::kDoublePressMs - 1);
    tabs.press(u"messages"_s);
    EXPECT_EQ(scroll.count(), 1);
    clock.advance(MainTabs::kDoublePressMs);
    tabs.press(u"messages"_s); // too late after the previous press
    EXPECT_EQ(scroll.count(), 1);

    tabs.press(u"me"_s);
    clock.advance(10);
    tabs.press(u"messages"_s); // the first press on Messages since
    EXPECT_EQ(scroll.count(), 1);
}

// In the split layout a conversation opened over a tab shows in the pane
// beside the list; in the single layout it covers the frame.
TEST(MainTabsFrame, ConversationsOpenInThePaneWhenSplit) {
    plix::ManualClock clock;
    Router router(u"/"_s);
    SplitLayout split(clock);
    MainTabs tabs({.router = &router, .clock = &clock, .split = &split});
    split.setWindowSize(1200, 800);
    EXPECT_TRUE(tabs.framed());
    router.push(u"/chat/group/g1"_s);
    EXPECT_TRUE(tabs.framed());
    EXPECT_EQ(tabs.panePath(), u"/chat/group/g1"_s);
    router.push(u"/reminders/g1"_s); // other screens cover the frame
    EXPECT_FALSE(tabs.framed());
    router.back();
    // 700 is too narrow for a split, but the change counts only after it has held for kSettleMs,
    // hence the clock step before the checks.
    split.setWindowSize(700, 800);
    clock.advance(SplitLayout::kSettleMs);
    EXPECT_FALSE(tabs.framed());
    EXPECT_EQ(tabs.panePath(), u""_s);
    router.back();
    EXPECT_TRUE(tabs.framed());
}
