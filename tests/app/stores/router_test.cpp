/*
 * Checks how Router changes its stack of paths and which QML page it picks for a path.
 */
#include "app/nav/router.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::Router;

TEST(Router, StackOperations) {
    Router router(u"/login"_s);
    QSignalSpy changed(&router, &Router::changed);
    router.replace(u"/"_s);
    EXPECT_EQ(router.stack(), QStringList{u"/"_s});
    router.push(u"/login"_s);
    // An unknown path is still pushed, but as kNotFound, so the stack does not keep the bad path.
    router.push(u"/nowhere"_s);
    EXPECT_EQ(router.stack(), (QStringList{u"/"_s, u"/login"_s, Router::kNotFound}));
    EXPECT_TRUE(router.canGoBack());
    router.dismissTo(u"/"_s);
    EXPECT_EQ(router.stack(), QStringList{u"/"_s});
    router.dismissTo(u"/login"_s); // not in the stack: replaces the top
    EXPECT_EQ(router.stack(), QStringList{u"/login"_s});
    router.back(); // the last entry stays
    EXPECT_EQ(router.current(), u"/login"_s);
    // One signal each for the replace, the two pushes and the two dismissTo calls; back() on the
    // last entry changes nothing and sends none.
    EXPECT_EQ(changed.count(), 5);
}

TEST(Router, PagesForPaths) {
    const Router router(u"/login"_s);
    EXPECT_EQ(router.pageFor(u"/login"_s), u"features/session/LoginScreen.qml"_s);
    EXPECT_EQ(router.pageFor(u"/"_s), u"features/frame/MainFrame.qml"_s);
    EXPECT_EQ(router.pageFor(u"/chat/dm/1"_s), u"features/chat/ChatScreen.qml"_s);
    EXPECT_EQ(router.pageFor(u"/wallet"_s), u"nav/PlaceholderScreen.qml"_s);
    // Without an id after it, "/chat/dm" matches no page, unlike "/chat/dm/1".
    EXPECT_EQ(router.pageFor(u"/chat/dm"_s), u"nav/NotFoundScreen.qml"_s);
}
