// The companion and the island agents in the real window against a private
// local service with the demo islands: the entry row opens the chat, a sent
// message gets the scripted agent's answer with "reading" in between; an
// island agent's strip goes from reading to typing to its reply; a switch of
// account while a companion request is held applies nothing of the old one.
#include "app/features/companion/agent_indicator_view.h"
#include "app/features/companion/agent_persona_view.h"
#include "app/features/companion/companion_feature.h"
#include "app/features/inbox/inbox_feature.h"
#include "app/features/launch/launch_feature.h"
#include "app/features/session/auth_store.h"
#include "app/features/session/session_feature.h"
#include "app/root/app_root.h"
#include "app/root/window_activity.h"
#include "app/nav/router.h"
#include "app/overlays/toast_host.h"
#include "app/e2e/app_window.h"
#include "core/companion/companion_store.h"
#include "core/env/environment_state.h"
#include "core/inbox/conversation_list_store.h"
#include "core/launch/launch_store.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::test::AppWindow;
using plix::test::waitUntil;

namespace {

class CompanionEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        ASSERT_TRUE(profile.isValid());
        ASSERT_EQ(server.dev("POST", u"/__dev/companion"_s, QJsonObject{{u"delayMs"_s, 900}}).code(), 0);
    }

    std::unique_ptr<AppWindow> openSignedIn(const QString &email) {
        auto app = std::make_unique<AppWindow>(profile.path(), server.origin());
        plix::environmentState().setRuntimeOverride(
            {.apiBaseUrl = server.origin().toString(QUrl::StripTrailingSlash), .wsUrl = server.wsUrl().toString()});
        EXPECT_TRUE(app->signInByEmail(email, plix::test::DevServerFixture::kFixedOtp));
        // The layout settles first: a late switch to the split layout builds
        // the screens again, and keys typed before it would go to the old ones.
        EXPECT_TRUE(app->settleLayout());
        return app;
    }

    static void closeSettled(std::unique_ptr<AppWindow> &app) {
        plix::app::AppRoot &root = app->root();
        EXPECT_TRUE(waitUntil([&] { return root.feature<plix::app::LaunchFeature>().launch().snapshot().fresh; }, 10'000));
        plix::test::drainEvents();
        app.reset();
    }

    static bool hasText(const plix::CompanionStore &store, const QString &text, bool own) {
        for (const plix::CompanionMessage &m : store.messages()) {
            if (m.text.contains(text) && store.isOwn(m) == own)
                return true;
        }
        return false;
    }

    void shoot(AppWindow &app, const QString &name) {
        const QString dir = qEnvironmentVariable("PLIX_SHOTS_DIR");
        if (!dir.isEmpty()) {
            EXPECT_TRUE(app.grab(dir + u'/' + name + u".png"_s));
        }
    }

    plix::test::DevServerFixture server{{.seedDemo = true}};
    QTemporaryDir profile;
};

TEST_F(CompanionEndToEnd, TalkWithTheCompanion) {
    auto app = openSignedIn(u"ava@plix.test"_s);
    ASSERT_FALSE(HasFatalFailure());
    const plix::CompanionStore &store = app->root().feature<plix::app::CompanionFeature>().store();
    QQuickItem *entry = app->waitFor(u"companionEntry"_s, 10'000);
    ASSERT_TRUE(entry);
    shoot(*app, u"companion-entry"_s);
    app->click(entry);
    ASSERT_TRUE(app->waitFor(u"companionScreen"_s));
    ASSERT_TRUE(waitUntil([&] { return store.historyStatus() == plix::CompanionHistoryStatus::Ready; }));
    QQuickItem *field = app->waitFor(u"companionField"_s);
    ASSERT_TRUE(field);
    ASSERT_TRUE(waitUntil([&] { return field->isVisible() && field->height() > 0; }));
    // The screen may still be fading in: give the input the keys directly.
    auto *input = field->property("input").value<QQuickItem *>();
    ASSERT_TRUE(input);
    input->forceActiveFocus();
    ASSERT_TRUE(waitUntil([&] { return input->hasActiveFocus(); }));
    // The companion answers after 3 s: its "looking" line shows in between.
    ASSERT_EQ(server.dev("POST", u"/__dev/companion"_s, QJsonObject{{u"delayMs"_s, 3'000}}).code(), 0);
    app->type(u"Hello Zuvo, what should I cook tonight?"_s);
    // Enter once the field shows what was typed, as a person would.
    ASSERT_TRUE(waitUntil([&] { return input->property("text").toString().endsWith(u"tonight?"_s); }));
    app->pressEnter();
    ASSERT_TRUE(waitUntil([&] { return hasText(store, u"what should I cook"_s, true); }, 10'000));
    // The agent reads, then answers.
    const auto lookingShown = [&] {
        QQuickItem *looking = app->find(u"companionLooking"_s);
        return looking && looking->isVisible();
    };
    EXPECT_TRUE(waitUntil(lookingShown, 5'000));
    shoot(*app, u"companion-reading"_s);
    ASSERT_TRUE(waitUntil([&] { return hasText(store, u"eight arms"_s, false); }, 10'000));
    EXPECT_TRUE(waitUntil([&] { return !lookingShown(); }, 5'000));
    EXPECT_TRUE(store.pending().isEmpty());
    // Read while the chat is on screen: no unread count is left.
    EXPECT_TRUE(waitUntil([&] { return store.unreadCount() == 0 && store.readMark() == store.cursor(); }, 5'000))
        << store.focused() << " unread " << store.unreadCount() << " read " << store.readMark() << " cursor "
        << store.cursor().value_or(-1);
    shoot(*app, u"companion-answer"_s);

    app->click(app->waitFor(u"companionSettings"_s));
    ASSERT_TRUE(app->waitFor(u"companionSettingsScreen"_s));
    QTest::qWait(400); // the screen fades in
    shoot(*app, u"companion-settings"_s);
    closeSettled(app);
}

TEST_F(CompanionEndToEnd, AnIslandAgentReadsTypesAndAnswers) {
    auto app = openSignedIn(u"ava@plix.test"_s);
    ASSERT_FALSE(HasFatalFailure());
    const QString avaNo = app->root().feature<plix::app::SessionFeature>().auth().userNo();
    auto &feature = app->root().feature<plix::app::CompanionFeature>();
    const plix::ConversationListStore &list = app->root().feature<plix::app::InboxFeature>().list();
    ASSERT_TRUE(waitUntil([&] { return !list.entries().isEmpty(); }, 10'000));
    QString direct;
    for (const plix::InboxEntry &e : list.entries()) {
        if (e.group.displayName == u"Ava & Ben"_s && e.group.directAi)
            direct = e.group.directAi->conversationId;
    }
    ASSERT_FALSE(direct.isEmpty());
    // Long enough for "reading" to show before the agent starts.
    ASSERT_EQ(server.dev("POST", u"/__dev/companion"_s, QJsonObject{{u"delayMs"_s, 3'000}}).code(), 0);
    QObject screen;
    plix::app::AgentIndicatorView *strip = feature.openIndicator(&screen, direct, u"Mochi"_s);
    strip->setVisibleOnScreen(true);
    QStringList phases;
    QStringList times;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(strip, &plix::app::AgentIndicatorView::changed, &screen, [&] {
        if (phases.isEmpty() || phases.last() != strip->phase()) {
            phases << strip->phase();
            times << QString::number(clock.elapsed());
        }
    });
    QTest::qWait(500); // the strip learns the participants
    times << u"post"_s + QString::number(clock.elapsed());
    server.postMessage(direct, avaNo, u"Mochi, any plans for Saturday?"_s);
    ASSERT_TRUE(waitUntil([&] { return phases.contains(u"typing"_s) || phases.contains(u"activity"_s); }, 10'000))
        << phases.join(u',').toStdString();
    ASSERT_TRUE(waitUntil([&] { return strip->phase().isEmpty(); }, 10'000)) << phases.join(u',').toStdString();
    ASSERT_GE(phases.size(), 3) << phases.join(u',').toStdString() << times.join(u',').toStdString();
    EXPECT_EQ(phases.first(), u"looking"_s) << phases.join(u',').toStdString();
    // The activity run takes over from the typing line while the agent works.
    EXPECT_TRUE(phases.contains(u"activity"_s)) << phases.join(u',').toStdString();
    EXPECT_TRUE(strip->text().isEmpty());
    closeSettled(app);
}

// Quiet mode with its toast, a new personality, and the private chat opened
// from the group, all on the service.
TEST_F(CompanionEndToEnd, AnIslandAgentsSettings) {
    auto app = openSignedIn(u"ava@plix.test"_s);
    ASSERT_FALSE(HasFatalFailure());
    auto &feature = app->root().feature<plix::app::CompanionFeature>();
    const plix::ConversationListStore &list = app->root().feature<plix::app::InboxFeature>().list();
    ASSERT_TRUE(waitUntil([&] { return !list.entries().isEmpty(); }, 10'000));
    QString group, direct;
    for (const plix::InboxEntry &e : list.entries()) {
        if (e.group.displayName == u"Ava & Ben"_s) {
            group = e.group.conversationId;
            direct = e.group.directAi ? e.group.directAi->conversationId : QString();
        }
    }
    ASSERT_FALSE(group.isEmpty());
    const auto toasted = [&](const QString &text) {
        for (const QVariant &t : app->root().toasts().toasts()) {
            if (t.toMap().value(u"text"_s).toString().contains(text))
                return true;
        }
        return false;
    };

    ASSERT_EQ(feature.replyModeOf(group), u"FREE"_s);
    feature.toggleReplyMode(group);
    EXPECT_EQ(feature.replyModeOf(group), u"MENTION_ONLY"_s); // shown at once
    ASSERT_TRUE(waitUntil([&] { return toasted(u"Quiet mode: replies only when you @"_s); }, 10'000));
    EXPECT_TRUE(waitUntil([&] {
        for (const plix::InboxEntry &e : list.entries()) {
            if (e.group.conversationId == group)
                return e.group.agentReplyMode == u"MENTION_ONLY"_s;
        }
        return false;
    }, 10'000));
    EXPECT_EQ(feature.replyModeOf(group), u"MENTION_ONLY"_s);

    QObject screen;
    plix::app::AgentPersonaView *personas = feature.openPersonas(&screen, group);
    personas->reload();
    ASSERT_TRUE(waitUntil([&] { return !personas->loading() && !personas->options().isEmpty(); }, 10'000));
    EXPECT_EQ(personas->current(), u"cheerful"_s);
    personas->choose(u"calm"_s);
    EXPECT_TRUE(waitUntil([&] { return personas->current() == u"calm"_s && personas->canChoose(); }, 10'000));

    feature.openPrivateChat(group);
    EXPECT_TRUE(waitUntil([&] { return app->root().router().current() == u"/chat/dm/"_s + direct; }, 10'000))
        << app->root().router().current().toStdString();
    closeSettled(app);
}

TEST_F(CompanionEndToEnd, ASwitchOfAccountMidRequestAppliesNothingOfTheOldOne) {
    auto app = openSignedIn(u"ava@plix.test"_s);
    ASSERT_FALSE(HasFatalFailure());
    auto &companion = app->root().feature<plix::app::CompanionFeature>();
    const plix::CompanionStore &store = companion.store();
    auto &auth = app->root().feature<plix::app::SessionFeature>().auth();
    ASSERT_TRUE(waitUntil([&] { return store.historyStatus() == plix::CompanionHistoryStatus::Ready; }, 10'000));
    ASSERT_TRUE(plix::test::await(companion.store().sendText(*store.summary()->conversationId, u"c-ava-1"_s,
                                                              u"a note only Ava wrote"_s)));
    const QString avaConversation = *store.summary()->conversationId;

    // Ava's next pull is held; meanwhile Ben signs in on this profile.
    ASSERT_TRUE(server.addFault({{u"pathPrefix"_s, u"/api/im/big-octopus"_s}, {u"delayMs"_s, 2'000}, {u"times"_s, 2}}));
    [[maybe_unused]] auto held = companion.store().refresh();
    plix::test::await(auth.signOut());
    plix::test::await(auth.sendEmailOtp(u"ben@plix.test"_s));
    plix::test::await(auth.verifyEmailOtp(u"ben@plix.test"_s, plix::test::DevServerFixture::kFixedOtp));
    ASSERT_TRUE(waitUntil([&] { return store.summary() && store.historyStatus() == plix::CompanionHistoryStatus::Ready; },
                          15'000));
    // The held answers of Ava's account arrive meanwhile and change nothing.
    plix::test::drainEvents();
    EXPECT_NE(*store.summary()->conversationId, avaConversation);
    EXPECT_FALSE(hasText(store, u"only Ava wrote"_s, true));
    EXPECT_FALSE(hasText(store, u"only Ava wrote"_s, false));
    ASSERT_TRUE(server.clearFaults());
    closeSettled(app);
}

} // namespace
