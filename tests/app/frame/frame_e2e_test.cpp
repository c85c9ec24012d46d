// The tab frame in the real window against a private local service: a
// restored session opens on the Messages tab, the layout follows the window
// width, Escape goes back, a chosen language switches the visible texts,
// the frame does not wait for the service, and an island list that cannot
// load is gated with "Couldn't load".
#include "app/e2e/app_window.h"

#include "app/features/attachments/attachments_feature.h"
#include "app/features/frame/main_tabs.h"
#include "app/features/frame/split_layout.h"
#include "app/i18n/locale_store.h"
#include "app/nav/router.h"
#include "app/overlays/alert_host.h"
#include "app/features/frame/frame_feature.h"
#include "app/features/launch/launch_feature.h"
#include "app/features/session/session_feature.h"
#include "app/features/settings/settings_feature.h"
#include "app/features/session/auth_store.h"
#include "app/features/frame/group_count_store.h"
#include "app/theme/theme.h"
#include "core/launch/display_locale_store.h"
#include "core/launch/launch_store.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketHandshakeOptions>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::GroupCountStore;
using plix::app::test::AppWindow;
using plix::test::await;
using plix::test::waitUntil;

namespace {

class FrameEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        ASSERT_TRUE(profile.isValid());
        // Sign in once; every window of the test starts from the stored session.
        auto app = open();
        ASSERT_TRUE(app->waitFor(u"loginScreen"_s));
        auto &auth = app->root().feature<plix::app::SessionFeature>().auth();
        await(auth.sendEmailOtp(u"ava@plix.test"_s));
        await(auth.verifyEmailOtp(u"ava@plix.test"_s, plix::test::DevServerFixture::kFixedOtp));
        ASSERT_EQ(auth.status(), plix::app::AuthStore::Status::Authed);
        // Close only once the start-up requests have answered: a request
        // still in flight would resume into the closed root's HTTP client.
        ASSERT_TRUE(settled(*app));
    }

    static bool settled(AppWindow &app) {
        const bool done = waitUntil(
            [&] {
                return app.root().feature<plix::app::FrameFeature>().groupCount().gate() == GroupCountStore::Gate::None &&
                       app.root().feature<plix::app::FrameFeature>().groupCount().loaded() && app.root().feature<plix::app::LaunchFeature>().launch().snapshot().fresh;
            },
            10'000);
        QTest::qWait(500);
        return done;
    }

    std::unique_ptr<AppWindow> open() { return std::make_unique<AppWindow>(profile.path(), server.origin()); }

    // Opens signed in, on the tab frame once the islands are known.
    std::unique_ptr<AppWindow> openSignedIn(int width = 1100, int height = 760) {
        auto app = open();
        app->window().view()->resize(width, height);
        EXPECT_TRUE(app->waitFor(u"homeScreen"_s));
        EXPECT_TRUE(settled(*app));
        return app;
    }

    static void settleLayout() { QTest::qWait(int(plix::app::SplitLayout::kSettleMs) + 150); }

    plix::test::DevServerFixture server{{.seedDemo = true}};
    QTemporaryDir profile;
};

} // namespace

TEST_F(FrameEndToEnd, TabsSplitLayoutAndEscape) {
    auto app = openSignedIn(1200, 800);
    auto &root = app->root();
    EXPECT_EQ(root.router().stack(), QStringList{u"/"_s});
    EXPECT_TRUE(root.feature<plix::app::FrameFeature>().split().split());
    EXPECT_EQ(root.feature<plix::app::FrameFeature>().split().listPaneWidth(), 430);
    // The invitation to open a conversation fits the pane, with margins.
    const QQuickItem *notice = app->waitFor(u"noConversation"_s);
    ASSERT_TRUE(notice);
    const QQuickItem *chatPane = app->find(u"chatPane"_s);
    EXPECT_GT(notice->width(), 0);
    EXPECT_LT(notice->width(), chatPane->width());

    // A conversation opens beside the list, and Escape closes it.
    root.router().push(u"/chat/group/c1"_s);
    QQuickItem *pane = app->waitFor(u"chatPane"_s);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(app->waitFor(u"chatScreen"_s));
    EXPECT_TRUE(app->find(u"tabRail"_s));
    QTest::keyClick(app->window().view(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return root.router().stack() == QStringList{u"/"_s}; }));

    // Narrow: the single layout, and a conversation covers the frame.
    ASSERT_TRUE(app->resize(739, 800));
    EXPECT_FALSE(root.feature<plix::app::FrameFeature>().split().split());
    root.router().push(u"/chat/group/c1"_s);
    EXPECT_TRUE(waitUntil([&] { return !app->find(u"tabRail"_s); }));
    app->click(app->waitFor(u"back"_s));
    EXPECT_TRUE(waitUntil([&] { return root.router().stack() == QStringList{u"/"_s}; }));

    // The tabs; an area left to the phone app says so and leads back.
    app->click(app->waitFor(u"tab-me"_s));
    EXPECT_EQ(root.feature<plix::app::FrameFeature>().tabs().current(), u"me"_s);
    ASSERT_TRUE(app->waitFor(u"signOut"_s));
    // Who is signed in: the profile's nickname and stock avatar, not the user number.
    QQuickItem *nickname = app->waitFor(u"meNickname"_s);
    ASSERT_TRUE(nickname);
    EXPECT_TRUE(waitUntil([&] { return nickname->property("text").toString() == u"Ava"_s; }));
    EXPECT_EQ(app->find(u"meAvatar"_s)->property("stock").toString(), u"avatar-otter"_s);
    // Photo locations stay on the device until the user says otherwise.
    auto &attachments = root.feature<plix::app::AttachmentsFeature>();
    EXPECT_FALSE(attachments.sharePhotoLocation());
    app->click(app->waitFor(u"sharePhotoLocation"_s));
    EXPECT_TRUE(waitUntil([&] { return attachments.sharePhotoLocation(); }));
    root.router().push(u"/divination/tarot"_s);
    ASSERT_TRUE(app->waitFor(u"routeNotice"_s));
    QTest::keyClick(app->window().view(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return root.router().stack() == QStringList{u"/me"_s}; }));
}

// The keys of the shortcut table: Ctrl+N switches tabs in bar order, Ctrl+K
// opens conversation search, whose results the arrows choose and Enter
// opens; the Me tab lists the same table.
TEST_F(FrameEndToEnd, KeyboardShortcutsSwitchTabsAndSearch) {
    auto app = openSignedIn();
    auto &root = app->root();
    auto &tabs = root.feature<plix::app::FrameFeature>().tabs();
    QQuickView *view = app->window().view();
    const QVariantList offered = tabs.tabs();
    ASSERT_GE(offered.size(), 3);

    QTest::keyClick(view, Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return tabs.current() == offered.at(2).toMap().value(u"name"_s).toString(); }));
    if (tabs.current() == u"me"_s) {
        EXPECT_TRUE(app->waitFor(u"shortcutList"_s));
    }
    QTest::keyClick(view, Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return tabs.current() == u"messages"_s; }));
    // A key past the offered tabs does nothing.
    if (offered.size() < 4) {
        QTest::keyClick(view, Qt::Key_4, Qt::ControlModifier);
        QTest::qWait(100);
        EXPECT_EQ(tabs.current(), u"messages"_s);
    }

    QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(app->waitFor(u"conversationSearchField"_s));
    EXPECT_EQ(root.router().current(), u"/conversations/search"_s);
    app->type(u"ben"_s);
    EXPECT_TRUE(waitUntil([&] { return app->find(u"conversationSearchResult"_s) != nullptr; }));
    // Enter opens the chosen match in place of the search.
    app->pressEnter();
    EXPECT_TRUE(waitUntil([&] { return root.router().current().startsWith(u"/chat/"_s); }));
    EXPECT_FALSE(root.router().stack().contains(u"/conversations/search"_s));

    // A dialog holds the keyboard: Tab stays inside it, Enter does not press
    // its red button, Escape closes it and the keys return to the screen.
    root.router().back();
    ASSERT_TRUE(waitUntil([&] { return root.router().stack() == QStringList{u"/"_s}; }));
    root.confirmSignOut();
    QQuickItem *dialog = app->waitFor(u"alertDialog"_s);
    ASSERT_TRUE(dialog);
    const auto insideDialog = [&] {
        for (QQuickItem *item = view->activeFocusItem(); item; item = item->parentItem()) {
            if (item == dialog)
                return true;
        }
        return false;
    };
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(view, step % 2 ? Qt::Key_Backtab : Qt::Key_Tab);
        EXPECT_TRUE(insideDialog()) << "step " << step;
    }
    dialog->forceActiveFocus();
    QTest::keyClick(view, Qt::Key_Return);
    QTest::qWait(100);
    EXPECT_TRUE(root.alerts().showing());
    EXPECT_EQ(root.feature<plix::app::SessionFeature>().auth().status(), plix::app::AuthStore::Status::Authed);
    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !root.alerts().showing(); }));
    QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return root.router().current() == u"/conversations/search"_s; }));
}

// The user's chosen language reaches every visible text at once.
TEST_F(FrameEndToEnd, ChosenLanguageSwitchesTheTexts) {
    auto app = openSignedIn();
    auto &root = app->root();
    ASSERT_TRUE(app->waitFor(u"tab-messages"_s));
    EXPECT_TRUE(waitUntil([&] { return root.feature<plix::app::LaunchFeature>().launch().snapshot().fresh; }));
    await(root.feature<plix::app::LaunchFeature>().displayLocale().setMode(plix::DisplayLocaleMode::Ko));
    EXPECT_EQ(root.locale().language(), u"ko-KR"_s);
    // The tab re-labels where it is.
    const auto tabTitle = [&] {
        QQuickItem *tab = app->find(u"tab-messages"_s);
        if (!tab)
            return QString();
        const auto texts = tab->findChildren<QQuickItem *>();
        for (QQuickItem *item : texts) {
            const QString text = item->property("text").toString();
            if (!text.isEmpty())
                return text;
        }
        return QString();
    };
    EXPECT_TRUE(waitUntil([&] { return tabTitle() == root.locale().text(u"tabs.messages"_s); }));
    EXPECT_NE(tabTitle(), u"Messages"_s);
}

// A restored session with its islands shows the tab frame while the token
// refresh and the island list are still on their way, and takes their
// answers when they come.
TEST_F(FrameEndToEnd, RestoredSessionShowsTheFrameBeforeTheServiceAnswers) {
    for (const QString &path : {u"/api/spaces"_s, u"/api/auth/refresh-access-token"_s})
        ASSERT_TRUE(server.addFault({{u"pathPrefix"_s, path}, {u"delayMs"_s, 4000}}));
    auto app = open();
    auto &root = app->root();
    ASSERT_TRUE(app->waitFor(u"tabRail"_s, 3000));
    EXPECT_EQ(root.feature<plix::app::FrameFeature>().groupCount().gate(), GroupCountStore::Gate::None);
    EXPECT_FALSE(root.feature<plix::app::FrameFeature>().groupCount().loaded());
    const QQuickItem *gate = app->find(u"groupGate"_s);
    EXPECT_TRUE(!gate || !gate->isVisible());
    const QString storedToken = root.feature<plix::app::SessionFeature>().auth().session()->accessToken;
    EXPECT_TRUE(waitUntil([&] { return root.feature<plix::app::SessionFeature>().auth().session() && root.feature<plix::app::SessionFeature>().auth().session()->accessToken != storedToken; },
                          10'000));
    EXPECT_TRUE(waitUntil([&] { return root.feature<plix::app::FrameFeature>().groupCount().count() == 4; }, 10'000));
    EXPECT_EQ(root.feature<plix::app::SessionFeature>().auth().status(), plix::app::AuthStore::Status::Authed);
    ASSERT_TRUE(server.clearFaults());
    EXPECT_TRUE(settled(*app));
}

// A signed-in user whose islands cannot be loaded, and none kept, sees
// "Couldn't load" with its reason and "Retry" over the screens, and Retry
// recovers once the service answers.
TEST_F(FrameEndToEnd, IslandListFailureIsGatedWithRetry) {
    // Known islands stay usable offline; only an account with none kept is gated.
    auto app = open();
    auto &auth = app->root().feature<plix::app::SessionFeature>().auth();
    ASSERT_TRUE(settled(*app));
    await(auth.signOut());
    ASSERT_TRUE(server.addFault({{u"pathPrefix"_s, u"/api/spaces"_s}, {u"httpStatus"_s, 500}}));
    await(auth.sendEmailOtp(u"newcomer@plix.test"_s));
    await(auth.verifyEmailOtp(u"newcomer@plix.test"_s, plix::test::DevServerFixture::kFixedOtp));
    ASSERT_TRUE(app->waitFor(u"groupGateFailed"_s, 15'000));
    EXPECT_EQ(app->root().feature<plix::app::FrameFeature>().groupCount().gate(), GroupCountStore::Gate::Failed);
    EXPECT_EQ(app->find(u"retryReason"_s)->property("text").toString(),
              u"Plix is having trouble right now. Try again in a moment."_s);
    ASSERT_TRUE(server.clearFaults());
    app->click(app->waitFor(u"groupGateRetry"_s));
    EXPECT_TRUE(waitUntil([&] { return app->root().feature<plix::app::FrameFeature>().groupCount().gate() == GroupCountStore::Gate::None; }, 10'000));
    // The newcomer goes on to setting up a profile, with no gate over it.
    EXPECT_TRUE(waitUntil([&] { return !app->find(u"groupGateFailed"_s); }, 5'000));
    EXPECT_TRUE(settled(*app));
}

// The account's notification switches, reached from the Me tab, load from
// the service, and a click saves the other state there.
TEST_F(FrameEndToEnd, NotificationSettingsLoadAndSave) {
    auto app = openSignedIn();
    const QString token = app->root().feature<plix::app::SessionFeature>().auth().session()->accessToken;
    const auto onService = [&] {
        return server.get(u"/api/me/notification-settings"_s, token).data().toObject().value(u"imMessageEnabled"_s);
    };
    const QJsonValue before = onService();
    ASSERT_TRUE(before.isBool());
    // Reached from the Me tab.
    app->click(app->waitFor(u"tab-me"_s));
    app->click(app->waitFor(u"meLink-/settings/notifications"_s));
    QQuickItem *messages = app->waitFor(u"notifyMessages"_s);
    ASSERT_TRUE(messages);
    ASSERT_TRUE(waitUntil([&] { return messages->isVisible() && messages->isEnabled(); }, 10'000));
    EXPECT_EQ(messages->property("checked").toBool(), before.toBool());
    app->click(messages);
    EXPECT_TRUE(waitUntil([&] { return onService() != before; }, 10'000));
    EXPECT_NE(messages->property("checked").toBool(), before.toBool());
}

// The desktop presence page, reached from the Me tab: its status follows the
// service's live lines each time it opens, and "Mute phone" is saved there.
// (This fixture's window has no realtime line of its own.)
TEST_F(FrameEndToEnd, DesktopPresencePageShowsTheDesktopAndMutesThePhone) {
    auto app = openSignedIn();
    const QString token = app->root().feature<plix::app::SessionFeature>().auth().session()->accessToken;
    const auto muted = [&] {
        return server.get(u"/api/me/notification-settings"_s, token).data()[u"desktopMutePhoneEnabled"_s].toBool();
    };
    ASSERT_FALSE(muted());
    const auto openPage = [&] {
        app->click(app->waitFor(u"tab-me"_s));
        app->click(app->waitFor(u"meLink-/settings/desktop-login"_s));
        return app->waitFor(u"desktopLoginStatus"_s);
    };
    const auto shows = [](QQuickItem *status, const QString &text) {
        return waitUntil([&] { return status && status->property("text").toString() == text; });
    };
    EXPECT_TRUE(shows(openPage(), u"Desktop not logged in"_s));
    app->root().router().back();

    QWebSocket line;
    QWebSocketHandshakeOptions protocols;
    protocols.setSubprotocols({u"mirelo.im.v1"_s, u"bearer."_s + token});
    line.open(QNetworkRequest(server.wsUrl(u"desktop"_s)), protocols);
    ASSERT_TRUE(waitUntil([&] { return line.state() == QAbstractSocket::ConnectedState; }));
    QQuickItem *status = openPage();
    EXPECT_TRUE(shows(status, u"Desktop is logged in"_s)) << status->property("text").toString().toStdString();

    QQuickItem *mute = app->waitFor(u"desktopMutePhone"_s);
    ASSERT_TRUE(mute);
    ASSERT_TRUE(waitUntil([&] { return mute->isVisible() && mute->isEnabled(); }));
    EXPECT_FALSE(mute->property("checked").toBool());
    app->click(mute);
    EXPECT_TRUE(waitUntil([&] { return muted(); }));
    const auto &presence = app->root().feature<plix::app::SettingsFeature>().desktopPresence();
    EXPECT_TRUE(waitUntil([&] { return presence.muteEnabled().value_or(false); }));
    EXPECT_TRUE(mute->property("checked").toBool());
}

// The appearance chosen on the Me tab is the profile's: the next start opens in it.
TEST_F(FrameEndToEnd, AppearanceIsKeptForTheProfile) {
    {
        auto app = openSignedIn();
        app->click(app->waitFor(u"tab-me"_s));
        app->click(app->waitFor(u"appearance-dark"_s));
        EXPECT_EQ(app->root().theme().appearance(), u"dark"_s);
        EXPECT_TRUE(app->root().theme().dark());
    }
    auto app = openSignedIn();
    EXPECT_TRUE(waitUntil([&] { return app->root().theme().appearance() == u"dark"_s; }));
}

// The frame in both layouts, light and dark, when PLIX_SHOTS_DIR names a folder.
TEST_F(FrameEndToEnd, Screenshots) {
    const QString dir = qEnvironmentVariable("PLIX_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLIX_SHOTS_DIR to take screenshots";
    for (const QString &appearance : {u"light"_s, u"dark"_s}) {
        auto app = openSignedIn(1200, 780);
        app->root().theme().setAppearance(appearance);
        settleLayout();
        QTest::qWait(600);
        EXPECT_TRUE(app->grab(u"%1/frame-split-%2.png"_s.arg(dir, appearance)));
        app->window().view()->resize(720, 780);
        settleLayout();
        QTest::qWait(400);
        EXPECT_TRUE(app->grab(u"%1/frame-single-%2.png"_s.arg(dir, appearance)));
        app->click(app->waitFor(u"tab-me"_s));
        QTest::qWait(300);
        EXPECT_TRUE(app->grab(u"%1/frame-me-%2.png"_s.arg(dir, appearance)));
        app->root().router().push(u"/reminders/c1"_s);
        QTest::qWait(400);
        EXPECT_TRUE(app->grab(u"%1/frame-placeholder-%2.png"_s.arg(dir, appearance)));
        app->root().router().push(u"/settings/notifications"_s);
        app->waitFor(u"notifyMessages"_s);
        QTest::qWait(400);
        EXPECT_TRUE(app->grab(u"%1/settings-notifications-%2.png"_s.arg(dir, appearance)));
        app->root().router().push(u"/settings/private-mode"_s);
        app->waitFor(u"privateModeMaster"_s);
        QTest::qWait(400);
        EXPECT_TRUE(app->grab(u"%1/settings-private-mode-%2.png"_s.arg(dir, appearance)));
    }
}
