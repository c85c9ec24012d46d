// The agents where the user meets them, in the real window against a private
// local service with the demo islands: an island chat's header shows the
// agent reading, then at work, then its reply lands in the chat, and its
// settings panel offers quiet mode and the personalities; the companion
// chat draws the chat's own rows; a message the companion writes while the
// window lacks the focus raises one desktop notification (a fake server on
// the test's private bus) that joins the badge and opens the companion chat.
#include "app/e2e/app_window.h"
#include "app/features/chat/chat_feature.h"
#include "app/features/chat/chat_view.h"
#include "app/features/chat/timeline_model.h"
#include "app/features/companion/agent_indicator_view.h"
#include "app/features/companion/companion_feature.h"
#include "app/features/inbox/inbox_feature.h"
#include "app/features/inbox/inbox_view.h"
#include "app/features/notify/notify_feature.h"
#include "app/features/session/auth_store.h"
#include "app/features/session/session_feature.h"
#include "app/nav/router.h"
#include "app/overlays/toast_host.h"
#include "app/theme/theme.h"
#include "core/companion/companion_store.h"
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
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::test::AppWindow;
using plix::test::await;
using plix::test::waitUntil;

namespace {

// Signs in to a private local service through a real window, then makes things happen on the
// service side and watches how the window reacts. SetUp returns with the inbox list loaded and the
// realtime connection ready, which every test relies on. The tests steer the scripted agent
// through the service's development endpoints, setting its delay before the message that wakes it.
// Results arrive asynchronously, so waitUntil polls views, stores and the fake desktop services,
// while short fixed waits cover layout and fades.
const QString kAgentReply = u"On it! Here's what I think, from the bottom of the sea."_s;

// Members are destroyed in reverse order of declaration, so the window would go before the profile
// folder, the service and the bus it uses. TearDown makes that explicit by resetting it first.
class AgentsEndToEnd : public ::testing::Test {
protected:
    // The bus first: the process's first use of the session bus must find it.
    plix::test::PrivateSessionBus bus;
    plix::test::FakeNotificationServer notifications;
    plix::test::FakeLauncherDock dock;
    plix::test::DevServerFixture server{{.seedDemo = true}};
    QTemporaryDir profile;
    std::unique_ptr<AppWindow> app;
    QString avaNo;

    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty());
        ASSERT_TRUE(notifications.start());
        ASSERT_TRUE(dock.listen());
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        ASSERT_TRUE(profile.isValid());
        app = std::make_unique<AppWindow>(profile.path(), server.origin());
        // Points both HTTP and WebSocket traffic at the private service before the first sign-in
        // request is sent.
        plix::environmentState().setRuntimeOverride(
            {.apiBaseUrl = server.origin().toString(QUrl::StripTrailingSlash), .wsUrl = server.wsUrl().toString()});
        ASSERT_TRUE(app->waitFor(u"loginScreen"_s));
        auto &auth = app->root().feature<plix::app::SessionFeature>().auth();
        await(auth.sendEmailOtp(u"ava@plix.test"_s));
        await(auth.verifyEmailOtp(u"ava@plix.test"_s, plix::test::DevServerFixture::kFixedOtp));
        ASSERT_EQ(auth.status(), plix::app::AuthStore::Status::Authed);
        // The user number is known only once signed in. Tests need it to post as Ava and to
        // address a companion message to her.
        avaNo = auth.userNo();
        ASSERT_TRUE(app->waitFor(u"inboxList"_s, 15'000));
        const auto &list = app->root().feature<plix::app::InboxFeature>().list();
        // groupOf reads the loaded entries, so without this wait it could return an empty id for
        // an island that does exist.
        ASSERT_TRUE(waitUntil([&] { return list.status() == plix::ConversationListStatus::Ready; }, 10'000));
        // The agent's phases are short-lived. A message posted before the live connection is up
        // could have them pass unseen.
        ASSERT_TRUE(waitUntil([&] { return app->root().realtime().getStatus() == plix::RealtimeStatus::Ready; },
                              10'000));
    }

    void TearDown() override {
        plix::test::drainEvents();
        app.reset();
    }

    // Returns the first entry whose display name matches exactly, or an empty string when none
    // does, so callers assert on the result before using it.
    QString groupOf(const QString &islandName) const {
        for (const auto &entry : app->root().feature<plix::app::InboxFeature>().list().entries()) {
            if (entry.group.displayName == islandName)
                return entry.group.conversationId;
        }
        return {};
    }

    // Does nothing unless PLIX_SHOTS_DIR is set. With it set to /tmp/shots, the name "panel" gives
    // /tmp/shots/panel-light.png and /tmp/shots/panel-dark.png. The theme is left on light
    // afterwards, whatever it was before.
    void shoot(const QString &name) {
        const QString dir = qEnvironmentVariable("PLIX_SHOTS_DIR");
        if (dir.isEmpty())
            return;
        for (const QString &appearance : {u"light"_s, u"dark"_s}) {
            app->root().theme().setAppearance(appearance);
            QTest::qWait(150);
            EXPECT_TRUE(app->grab(u"%1/%2-%3.png"_s.arg(dir, name, appearance)));
        }
        app->root().theme().setAppearance(u"light"_s);
    }
};

TEST_F(AgentsEndToEnd, AnIslandChatsHeaderShowsTheAgentAtWorkThenItsReplyLands) {
    const QString group = groupOf(u"Ava & Ben"_s);
    ASSERT_FALSE(group.isEmpty());
    // Slow enough for each step of the agent to be seen.
    ASSERT_EQ(server.dev("POST", u"/__dev/companion"_s, QJsonObject{{u"delayMs"_s, 4'000}}).code(), 0);
    app->root().feature<plix::app::InboxFeature>().view().open(group);
    plix::app::ChatView *chat = nullptr;
    // The view is looked up again on each poll, because it may not exist right after the inbox
    // opens the group. The null check must come before the phase is read.
    ASSERT_TRUE(waitUntil([&] {
        chat = app->root().feature<plix::app::ChatFeature>().openView(group);
        return chat && chat->phase() == u"ready"_s;
    }, 15'000));
    QTest::qWait(400); // the layout settles; the strip learns the participants

    // The strip is built with the header and hidden while the agent is idle.
    QQuickItem *strip = app->find(u"agentIndicator"_s);
    ASSERT_TRUE(strip);
    EXPECT_FALSE(strip->isVisible());
    // The QML item exposes its C++ view through the "view" property. The cast gives null for any
    // other type, which the next assertion catches.
    auto *indicator = qobject_cast<plix::app::AgentIndicatorView *>(strip->property("view").value<QObject *>());
    ASSERT_TRUE(indicator);
    // Keeps the history of phases with repeats folded: looking, looking, activity, empty is stored
    // as looking, activity, empty. It catches changes that fall between two polls and is printed
    // when a wait fails.
    QStringList phases;
    QObject::connect(indicator, &plix::app::AgentIndicatorView::changed, strip, [&] {
        if (phases.isEmpty() || phases.last() != indicator->phase())
            phases << indicator->phase();
    });

    // Posted on the service as Ava rather than typed in the window, so the strip has to react to
    // what the service sends.
    server.postMessage(group, avaNo, u"Anyone up for a swim?"_s);
    ASSERT_TRUE(waitUntil([&] { return strip->isVisible(); }, 5'000)) << phases.join(u',').toStdString();
    EXPECT_EQ(indicator->phase(), u"looking"_s);
    EXPECT_TRUE(indicator->text().endsWith(u"is reading…"_s)) << indicator->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return indicator->phase() == u"activity"_s; }, 5'000))
        << phases.join(u',').toStdString();
    EXPECT_TRUE(strip->isVisible());
    shoot(u"island-header-agent-at-work"_s);

    // The reply lands at the bottom of the chat and the strip goes.
    const auto replied = [&] {
        chat = app->root().feature<plix::app::ChatFeature>().openView(group);
        const plix::app::TimelineModel &model = chat->timelineModel();
        // Only the first four rows are searched, so a reply placed further along the model does
        // not count. The minimum keeps the loop inside a model with fewer rows.
        for (int row = 0; row < std::min(model.rowCount(), 4); ++row) {
            if (model.data(model.index(row), plix::app::TimelineModel::TextRole).toString() == kAgentReply)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(replied, 10'000));
    // Both signs of idleness must hold together: an empty phase and a hidden strip. Being an
    // expectation, a failure here still lets the settings part run.
    EXPECT_TRUE(waitUntil([&] { return indicator->phase().isEmpty() && !strip->isVisible(); }, 5'000))
        << phases.join(u',').toStdString();
    EXPECT_EQ(phases.first(), u"looking"_s) << phases.join(u',').toStdString();

    // The agent's settings from the header: quiet mode with its toast, and
    // the personalities of the island.
    app->click(app->waitFor(u"openAgentPanel"_s));
    ASSERT_TRUE(app->waitFor(u"agentPanel"_s));
    QQuickItem *quiet = app->waitFor(u"replyModeToggle"_s);
    ASSERT_TRUE(quiet);
    EXPECT_FALSE(quiet->property("checked").toBool());
    ASSERT_TRUE(app->waitFor(u"persona_cheerful"_s, 10'000));
    ASSERT_TRUE(app->waitFor(u"persona_calm"_s));
    shoot(u"island-header-agent-panel"_s);
    app->click(quiet);
    EXPECT_TRUE(waitUntil([&] { return quiet->property("checked").toBool(); }, 5'000));
    // Matches part of a toast's text, so the expected string can stop at the "@" and leave out
    // what follows it.
    const auto toasted = [&](const QString &text) {
        for (const QVariant &t : app->root().toasts().toasts()) {
            if (t.toMap().value(u"text"_s).toString().contains(text))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil([&] { return toasted(u"Quiet mode: replies only when you @"_s); }, 10'000));
}

TEST_F(AgentsEndToEnd, ACompanionMessageWhileUnfocusedNotifiesBadgesAndOpensTheCompanionChat) {
    plix::shell::ShellServices services;
    plix::shell::NotifySetup setup(app->window(), services, u"plix-test"_s);
    setup.attach(app->root());
    setup.apply({.notifications = true, .notificationActions = true, .notificationBodyMarkup = true});
    const plix::CompanionStore &store = app->root().feature<plix::app::CompanionFeature>().store();
    // The first history load has to finish before the test message is written, so that the message
    // arrives as something new on top of a known state.
    ASSERT_TRUE(waitUntil([&] { return store.historyStatus() == plix::CompanionHistoryStatus::Ready; }, 10'000));
    // Everything below calls last() on the dock updates, which is only valid once at least one has
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return !dock.updates.isEmpty(); }, 10'000));
    // The badge is compared with its starting value and not with zero. If it starts at 3, it must
    // reach 4 with the message and return to 3 once that is read.
    const qint64 badgeBefore = dock.updates.last().count;
    EXPECT_EQ(store.unreadCount(), 0);

    auto &notify = app->root().feature<plix::app::NotifyFeature>();
    // Sets the focus state on the feature directly, so the test does not depend on how the
    // platform assigns window focus.
    notify.setWindowFocused(false);
    ASSERT_EQ(server.dev("POST", u"/__dev/companion/messages"_s,
                         QJsonObject{{u"userNo"_s, avaNo}, {u"text"_s, u"Shall we plan <b>Saturday</b>?"_s}})
                  .code(),
              0);
    ASSERT_TRUE(waitUntil([&] { return !notifications.shown.isEmpty(); }, 10'000));
    // The first notification has already arrived. This extra pause gives a duplicate time to show
    // up, so that the count of one below means something.
    QTest::qWait(300);
    ASSERT_EQ(notifications.shown.size(), 1);
    EXPECT_EQ(notifications.shown[0].summary, u"Big Zuvo"_s);
    // The server was declared to support body markup, so the tags in the message must arrive
    // escaped and be shown as text, not as bold.
    EXPECT_EQ(notifications.shown[0].body, u"Shall we plan &lt;b&gt;Saturday&lt;/b&gt;?"_s);
    EXPECT_EQ(store.unreadCount(), 1);
    EXPECT_TRUE(waitUntil([&] { return dock.updates.last().count == badgeBefore + 1; }, 5'000))
        << dock.updates.last().count << " before " << badgeBefore;

    notifications.click(notifications.shown[0].id);
    ASSERT_TRUE(waitUntil([&] { return app->root().router().current() == u"/chat/big-octopus"_s; }, 5'000));
    // Read there: the badge goes back and the notification is withdrawn.
    ASSERT_TRUE(app->waitFor(u"companionScreen"_s));
    // Reading is checked in three places, each with its own wait: the store's unread count, then
    // the dock badge, then the withdrawal of the notification.
    EXPECT_TRUE(waitUntil([&] { return store.unreadCount() == 0; }, 10'000));
    EXPECT_TRUE(waitUntil([&] { return dock.updates.last().count == badgeBefore; }, 5'000));
    EXPECT_TRUE(waitUntil([&] { return notifications.closedByApp.contains(notifications.shown[0].id); }, 5'000));
}

// The companion chat draws the timeline's message rows: the greeting, the
// user's message and the agent's answer, each a MessageRow.
TEST_F(AgentsEndToEnd, TheCompanionChatDrawsTheChatsRows) {
    const plix::CompanionStore &store = app->root().feature<plix::app::CompanionFeature>().store();
    // The send below dereferences the store's summary to get the conversation id, so the history
    // must be ready first.
    ASSERT_TRUE(waitUntil([&] { return store.historyStatus() == plix::CompanionHistoryStatus::Ready; }, 10'000));
    ASSERT_EQ(server.dev("POST", u"/__dev/companion"_s, QJsonObject{{u"delayMs"_s, 300}}).code(), 0);
    ASSERT_TRUE(await(app->root().feature<plix::app::CompanionFeature>().store().sendText(
        *store.summary()->conversationId, u"c-rows-1"_s, u"What's the tide like today?"_s)));
    // Three messages are the greeting, the sent text and the answer. Waiting for them before
    // opening the screen means the rows are drawn from a filled store.
    ASSERT_TRUE(waitUntil([&] { return store.messages().size() >= 3; }, 10'000));
    app->root().feature<plix::app::CompanionFeature>().open();
    QQuickItem *list = app->waitFor(u"companionList"_s);
    ASSERT_TRUE(list);
    QTest::qWait(400); // the screen fades in
    const auto rowsDrawn = [&] {
        int rows = 0;
        const auto items = list->property("contentItem").value<QQuickItem *>()->childItems();
        for (QQuickItem *item : items) {
            // Qt gives QML types generated class names with a suffix, such as
            // MessageRow_QMLTYPE_12, so only the prefix is compared. Hidden items are left out, as
            // a list may keep some that it is not showing.
            if (QByteArray(item->metaObject()->className()).startsWith("MessageRow") && item->isVisible())
                ++rows;
        }
        return rows;
    };
    EXPECT_TRUE(waitUntil([&] { return rowsDrawn() >= 3; }, 5'000)) << rowsDrawn();
    shoot(u"companion-chat-rows"_s);
}

} // namespace
