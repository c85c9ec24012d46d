// A new message on the desktop, end to end: the local service pushes it, the
// real client takes it into the conversation list, and the shell's
// notifications reach a fake notification server on a private bus. While the
// window has the focus nothing shows; without it one notification names the
// island, the launcher badge follows the unread total, a click opens the
// conversation, the notifications screen shows the sound row, and signing out
// withdraws what is shown.
#include "app/e2e/app_window.h"

#include "app/features/inbox/inbox_feature.h"
#include "app/features/chat/chat_feature.h"
#include "app/features/notify/notify_feature.h"
#include "core/chat/conversation_store.h"
#include "app/features/session/auth_store.h"
#include "app/features/session/session_feature.h"
#include "app/nav/router.h"
#include "core/env/environment_state.h"
#include "core/inbox/conversation_list_store.h"
#include "core/realtime/realtime_manager.h"
#include "shell/commands/shell_commands.h"
#include "shell/notify/notify_setup.h"
#include "support/await.h"
#include "support/devserver_fixture.h"
#include "support/fake_desktop_services.h"
#include "support/private_session_bus.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::test::AppWindow;
using plix::test::await;
using plix::test::waitUntil;

namespace {

class NotifyEndToEnd : public ::testing::Test {
protected:
    // The bus first: the process's first use of the session bus must find it.
    plix::test::PrivateSessionBus bus;
    plix::test::FakeNotificationServer notifications;
    plix::test::FakeLauncherDock dock;
    plix::test::DevServerFixture server{{.seedDemo = true}};
    QTemporaryDir profile;

    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty());
        ASSERT_TRUE(notifications.start());
        ASSERT_TRUE(dock.listen());
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        ASSERT_TRUE(profile.isValid());
    }

    static const plix::GroupSummary *islandNamed(plix::ConversationListStore &list, const QString &name) {
        for (const auto &entry : list.entries()) {
            if (entry.group.displayName == name)
                return &entry.group;
        }
        return nullptr;
    }
};

TEST_F(NotifyEndToEnd, AnUnseenMessageNotifiesBadgesAndOpensItsConversation) {
    const auto ben = server.signIn(u"ben@plix.test"_s);
    ASSERT_FALSE(ben.userNo.isEmpty());
    AppWindow app(profile.path(), server.origin());
    plix::environmentState().setRuntimeOverride(
        {.apiBaseUrl = server.origin().toString(QUrl::StripTrailingSlash), .wsUrl = server.wsUrl().toString()});
    plix::shell::ShellServices services;
    plix::shell::NotifySetup setup(app.window(), services, u"plix-test"_s);
    setup.attach(app.root());
    setup.apply({.notifications = true, .notificationActions = true, .notificationBodyMarkup = true});

    ASSERT_TRUE(app.waitFor(u"loginScreen"_s));
    auto &auth = app.root().feature<plix::app::SessionFeature>().auth();
    await(auth.sendEmailOtp(u"ava@plix.test"_s));
    await(auth.verifyEmailOtp(u"ava@plix.test"_s, plix::test::DevServerFixture::kFixedOtp));
    ASSERT_EQ(auth.status(), plix::app::AuthStore::Status::Authed);

    auto &list = app.root().feature<plix::app::InboxFeature>().list();
    ASSERT_TRUE(waitUntil([&] { return list.status() == plix::ConversationListStatus::Ready; }));
    const plix::GroupSummary *island = islandNamed(list, u"Ava & Ben"_s);
    ASSERT_TRUE(island);
    const QString conversationId = island->conversationId;
    ASSERT_TRUE(waitUntil([&] { return app.root().realtime().getStatus() == plix::RealtimeStatus::Ready; }));
    // The first list sets the badge and notifies nothing.
    ASSERT_TRUE(waitUntil([&] { return !dock.updates.isEmpty() && dock.updates.last().count == list.totalUnread(); }));
    EXPECT_TRUE(notifications.shown.isEmpty());

    auto &notify = app.root().feature<plix::app::NotifyFeature>();
    const auto unreadOf = [&] { return islandNamed(list, u"Ava & Ben"_s)->unreadCount; };
    const qint64 before = unreadOf();
    notify.setWindowFocused(true);
    server.postMessage(conversationId, ben.userNo, u"Seen while you look"_s);
    ASSERT_TRUE(waitUntil([&] { return unreadOf() == before + 1; }));
    QTest::qWait(200);
    EXPECT_TRUE(notifications.shown.isEmpty()) << "the window has the focus";

    notify.setWindowFocused(false);
    server.postMessage(conversationId, ben.userNo, u"Lunch <b>at 1</b>?"_s);
    ASSERT_TRUE(waitUntil([&] { return !notifications.shown.isEmpty(); }));
    QTest::qWait(200);
    ASSERT_EQ(notifications.shown.size(), 1);
    EXPECT_EQ(notifications.shown[0].summary, u"Ava & Ben"_s);
    EXPECT_EQ(notifications.shown[0].body, u"Lunch &lt;b&gt;at 1&lt;/b&gt;?"_s);
    EXPECT_TRUE(waitUntil([&] { return dock.updates.last().count == list.totalUnread(); }));

    notifications.click(notifications.shown[0].id);
    const QString chat = u"/chat/group/"_s + conversationId;
    ASSERT_TRUE(waitUntil([&] { return app.root().router().current() == chat; }));
    // The same conversation again while it is on top: no second copy.
    const QStringList stack = app.root().router().stack();
    const plix::NotificationRoute route{conversationId, plix::NotificationRouteKind::Group};
    const QString scope = notify.currentScope();
    EXPECT_TRUE(notify.openFromNotification(route, scope));
    EXPECT_EQ(app.root().router().stack(), stack);

    // The desktop's own row on the notifications screen: the sound setting.
    app.root().router().push(u"/settings/notifications"_s);
    QQuickItem *soundRow = app.waitFor(u"notifySound"_s);
    ASSERT_TRUE(soundRow);
    EXPECT_TRUE(notify.soundEnabled());
    app.click(soundRow);
    EXPECT_TRUE(waitUntil([&] { return !notify.soundEnabled(); }));

    // Another notification, then sign-out: it is withdrawn. The chat is
    // closed first: an open chat reads what arrives.
    app.root().router().reset(u"/"_s);
    const plix::ConversationStore &chats = app.root().feature<plix::app::ChatFeature>().store();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !chats.isOpen(conversationId);
    }));
    notify.setWindowFocused(false);
    server.postMessage(conversationId, ben.userNo, u"One more"_s);
    ASSERT_TRUE(waitUntil([&] { return notifications.shown.size() == 2; }));
    const uint last = notifications.shown[1].id;
    await(auth.signOut());
    ASSERT_TRUE(waitUntil([&] { return notifications.closedByApp.contains(last); }));
    EXPECT_TRUE(waitUntil([&] { return !dock.updates.isEmpty() && dock.updates.last().count == 0; }));
    // A notification of the account that signed out opens nothing.
    const QStringList signedOut = app.root().router().stack();
    EXPECT_FALSE(notify.openFromNotification(route, scope));
    EXPECT_EQ(app.root().router().stack(), signedOut);
}

} // namespace
