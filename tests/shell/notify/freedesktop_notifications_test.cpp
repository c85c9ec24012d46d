/*
 * Drives the notification client against a fake server on a private session bus and checks both
 * ends: what the server received and what the client reports. Calls are asynchronous, so the tests
 * wait for a state to be reached before they inspect it. The fixture brings up the bus, then the
 * server, then the client.
 */
#include "shell/notify/freedesktop_notifications.h"
#include "support/await.h"
#include "support/fake_desktop_services.h"
#include "support/private_session_bus.h"

#include <QtDBus/QDBusConnection>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::shell;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

const QString kScope = u"http://127.0.0.1:1|u1"_s;

DesktopNotification message(const QString &conversationId, const QString &body = u"hi"_s) {
    return {u"Ava & Ben"_s, body, {conversationId, NotificationRouteKind::Group}, kScope};
}

class FreedesktopNotificationsTest : public ::testing::Test {
protected:
    // Declared first so that it is destroyed last: the client and then the server go while the bus
    // object still exists.
    PrivateSessionBus bus;
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<FreedesktopNotifications> notifications;

    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty());
        server = std::make_unique<FakeNotificationServer>();
        ASSERT_TRUE(server->start());
        notifications = std::make_unique<FreedesktopNotifications>(QDBusConnection::sessionBus(), u"plix-test"_s);
    }

    bool shownCountIs(int count) {
        // Both sides must agree, because the server can list a message before its reply with the
        // id has reached the client.
        return waitUntil([&] { return server->shown.size() == count && notifications->shownCount() == count; });
    }
};

TEST_F(FreedesktopNotificationsTest, ShowsTitleAndBodyEscapedOnlyWhereMarkupIsDrawn) {
    notifications->show(message(u"g1"_s, u"<b>5 & 6</b>"_s));
    // Applies to messages shown from here on: g1 keeps its raw body, while the same text in g2
    // arrives with <, > and & as entities.
    notifications->setBodyMarkup(true);
    notifications->show(message(u"g2"_s, u"<b>5 & 6</b>"_s));
    ASSERT_TRUE(shownCountIs(2));
    EXPECT_EQ(server->shown[0].summary, u"Ava & Ben"_s);
    EXPECT_EQ(server->shown[0].body, u"<b>5 & 6</b>"_s);
    EXPECT_EQ(server->shown[1].body, u"&lt;b&gt;5 &amp; 6&lt;/b&gt;"_s);
    EXPECT_EQ(server->shown[0].actions.value(0), u"default"_s);
    EXPECT_EQ(server->shown[0].hints.value(u"desktop-entry"_s).toString(), u"plix-test"_s);
    EXPECT_EQ(server->shown[0].icon, u"plix-test"_s);
}

TEST_F(FreedesktopNotificationsTest, AClickReportsTheConversationAndItsAccount) {
    QList<std::pair<NotificationRoute, QString>> clicks;
    QObject::connect(notifications.get(), &FreedesktopNotifications::activated,
                     [&](const NotificationRoute &route, const QString &scope) { clicks.append({route, scope}); });
    notifications->show(message(u"g1"_s));
    notifications->show({u"Private chat"_s, u"x"_s, {u"d1"_s, NotificationRouteKind::DirectAi}, kScope});
    ASSERT_TRUE(shownCountIs(2));
    // Neither of the first two clicks may be reported: one names an action other than default, the
    // other an id that belongs to neither message.
    server->click(server->shown[0].id, u"other-action"_s);
    server->click(999);
    server->click(server->shown[1].id);
    ASSERT_TRUE(waitUntil([&] { return !clicks.isEmpty(); }));
    // A wrongly reported click could still be queued when the first one arrives, so the queue is
    // emptied before counting.
    drainEvents();
    ASSERT_EQ(clicks.size(), 1) << "only the default action of a notification of ours";
    EXPECT_EQ(clicks[0].first, (NotificationRoute{u"d1"_s, NotificationRouteKind::DirectAi}));
    EXPECT_EQ(clicks[0].second, kScope);
}

TEST_F(FreedesktopNotificationsTest, WithdrawingClosesShownAndStillArrivingNotifications) {
    notifications->show(message(u"g1"_s));
    notifications->show(message(u"g2"_s));
    ASSERT_TRUE(shownCountIs(2));
    notifications->closeConversation(u"g1"_s);
    ASSERT_TRUE(waitUntil([&] { return server->closedByApp == QList<uint>{server->shown[0].id}; }));

    // Withdrawn before the server answered: closed as soon as its id comes.
    notifications->show(message(u"g3"_s));
    notifications->closeAll();
    // Covers g2, already shown, and g3, perhaps still without an id. The size check keeps an empty
    // open() from passing before g3 has reached the server.
    ASSERT_TRUE(waitUntil([&] { return server->shown.size() == 3 && server->open().isEmpty(); }));
    EXPECT_EQ(notifications->shownCount(), 0);
}

TEST_F(FreedesktopNotificationsTest, PermissionIsKeptOnceGrantedAndAskedAgainAfterNoAnswer) {
    server->stop();
    EXPECT_FALSE(await(notifications->permission()));
    ASSERT_TRUE(server->start());
    EXPECT_TRUE(await(notifications->permission())) << "asked again, not kept as denied";
    // With the server gone again, true can only come from the remembered grant.
    server->stop();
    EXPECT_TRUE(await(notifications->permission())) << "granted is kept for the run";
}

} // namespace
