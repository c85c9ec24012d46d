// The Messages tab in the real window against a private local service with
// the demo islands: a message from another member moves its island to the
// top with its preview and grows the tab badge; mark-all-read clears the
// counts on the service too.
#include "app/features/frame/connection_bar.h"
#include "app/features/frame/frame_feature.h"
#include "app/overlays/alert_host.h"
#include "app/features/inbox/inbox_view.h"
#include "app/features/inbox/inbox_feature.h"
#include "app/features/session/session_feature.h"
#include "core/realtime/realtime_manager.h"
#include "app/features/launch/launch_feature.h"
#include "app/i18n/locale_store.h"
#include "app/nav/router.h"
#include "app/overlays/toast_host.h"
#include "app/root/app_root.h"
#include "app/features/session/sign_in_flow.h"
#include "app/features/session/auth_store.h"
#include "app/theme/theme.h"
#include "core/env/environment_state.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/inbox_list_model.h"
#include "core/pins/pinned_islands_store.h"
#include "core/inbox/messaging_lifecycle.h"
#include "core/launch/display_locale_store.h"
#include "core/launch/launch_store.h"
#include "core/http/network_watch.h"
#include "core/realtime/realtime_manager.h"
#include "core/session/auth_controller.h"
#include "core/time/manual_clock.h"
#include "app/e2e/app_window.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QAccessible>
#include <QtCore/QPointer>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

using namespace Qt::StringLiterals;
using plix::app::InboxView;
using plix::app::test::AppWindow;
using plix::test::waitUntil;

namespace {

class MessagesTabEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        ASSERT_TRUE(profile.isValid());
    }

    // The client on its e-mail sign-in step, `email` typed in.
    std::unique_ptr<AppWindow> openAtEmailStep(const QString &email) {
        auto app = std::make_unique<AppWindow>(profile.path(), server.origin());
        plix::environmentState().setRuntimeOverride(
            {.apiBaseUrl = server.origin().toString(QUrl::StripTrailingSlash), .wsUrl = server.wsUrl().toString()});
        app->click(app->waitFor(u"continueWithEmail"_s));
        EXPECT_TRUE(app->waitFor(u"emailField"_s));
        app->type(email);
        return app;
    }

    // The client signed in as `email` by its sign-in screen, on the tab.
    std::unique_ptr<AppWindow> openSignedIn(const QString &email) {
        return finishSignIn(openAtEmailStep(email));
    }

    static std::unique_ptr<AppWindow> finishSignIn(std::unique_ptr<AppWindow> app) {
        app->pressEnter();
        EXPECT_TRUE(app->waitFor(u"codeField"_s));
        app->type(plix::test::DevServerFixture::kFixedOtp); // submits itself
        EXPECT_TRUE(app->waitFor(u"inboxList"_s, 15'000));
        return app;
    }

    static int rowTitled(const plix::ConversationListStore &list, const QString &title) {
        for (qsizetype i = 0; i < list.entries().size(); ++i) {
            if (list.entries()[i].group.displayName == title)
                return int(i);
        }
        return -1;
    }

    // What the service counts as unread for the user, over every island.
    qint64 serviceUnread(const QString &accessToken) {
        const auto answer = server.get(u"/api/spaces?includeArchived=true"_s, accessToken);
        qint64 total = 0;
        const QJsonValue data = answer.data();
        const QJsonArray cards = data.isArray() ? data.toArray() : data.toObject().value("items"_L1).toArray();
        for (const QJsonValue &card : cards) {
            total += card["group"_L1]["unreadCount"_L1].toInteger();
            total += card["directAi"_L1]["unreadCount"_L1].toInteger();
        }
        return total;
    }

    plix::test::DevServerFixture server{{.seedDemo = true}};
    QTemporaryDir profile;
};

QString shownText(QQuickItem *row, const char *name) {
    auto *item = row ? row->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    return item ? item->property("text").toString() : QString();
}

QString textOf(const AppWindow &app, const QString &objectName) {
    QQuickItem *item = app.find(objectName);
    return item ? item->property("text").toString() : QString();
}

} // namespace

// The window hidden and shown again: the client goes to the background and
// comes back, which fetches the launch settings again and renews the line.
// The network coming back does the same for the line and private mode.
TEST_F(MessagesTabEndToEnd, TheWindowAndTheNetworkDriveTheClientsActivity) {
    auto app = openSignedIn(u"ava@plix.test"_s);
    ASSERT_FALSE(HasFatalFailure());
    plix::RealtimeManager &realtime = app->root().realtime();
    ASSERT_TRUE(waitUntil([&] { return realtime.getStatus() == plix::RealtimeStatus::Ready; }, 10'000));
    const auto connectionId = [&] {
        const QJsonArray live = server.dev("GET", u"/__dev/sockets"_s).data()["items"_L1].toArray();
        return live.size() == 1 ? live.at(0)["connectionId"_L1].toString() : QString();
    };
    const auto requestsTo = [&](const QString &path) {
        int count = 0;
        for (const QJsonValue &request : server.recentRequests())
            count += request["path"_L1].toString() == path;
        return count;
    };
    const QString first = connectionId();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_TRUE(server.clearRequests());

    app->window().view()->hide();
    EXPECT_FALSE(app->window().isActive());
    app->window().showMainWindow();
    EXPECT_TRUE(waitUntil([&] { return requestsTo(u"/api/launch/settings"_s) == 1; }, 5'000));
    EXPECT_TRUE(waitUntil([&] { return !connectionId().isEmpty() && connectionId() != first; }, 10'000))
        << "back in the foreground, the line is renewed";
    ASSERT_TRUE(waitUntil([&] { return realtime.getStatus() == plix::RealtimeStatus::Ready; }, 10'000));

    const QString second = connectionId();
    app->root().network().setReachability(QNetworkInformation::Reachability::Disconnected);
    EXPECT_FALSE(realtime.canAttemptSync());
    app->root().network().setReachability(QNetworkInformation::Reachability::Online);
    EXPECT_TRUE(waitUntil([&] { return requestsTo(u"/api/me/private-mode"_s) >= 1; }, 5'000));
    EXPECT_TRUE(waitUntil([&] { return !connectionId().isEmpty() && connectionId() != second; }, 10'000));
    EXPECT_TRUE(waitUntil([&] { return realtime.canAttemptSync(); }, 10'000));
}

TEST_F(MessagesTabEndToEnd, AMessageFromBenMovesTheIslandUpAndMarkAllReadClearsIt) {
    const QString benNo = server.signIn(u"ben@plix.test"_s).userNo;
    const QString chenNo = server.signIn(u"chen@plix.test"_s).userNo;
    ASSERT_FALSE(benNo.isEmpty());
    ASSERT_FALSE(chenNo.isEmpty());
    auto app = openSignedIn(u"ava@plix.test"_s);
    ASSERT_FALSE(HasFatalFailure());
    InboxView &inbox = app->root().feature<plix::app::InboxFeature>().view();
    const plix::ConversationListStore &list = app->root().feature<plix::app::InboxFeature>().list();
    ASSERT_TRUE(waitUntil([&] { return inbox.state() == InboxView::State::Ready; }));
    ASSERT_TRUE(waitUntil([&] { return app->root().realtime().getStatus() == plix::RealtimeStatus::Ready; },
                          10'000));

    const int benRow = rowTitled(list, u"Ava & Ben"_s);
    ASSERT_GE(benRow, 0);
    const QString conversationId = list.entries()[benRow].group.conversationId;
    const int before = inbox.totalUnread();
    EXPECT_GT(before, 0); // the demo seed leaves unread messages
    // The tab bar may rebuild its delegates when the badge changes: look the
    // badge up afresh each time instead of keeping the item.
    const auto tabBadge = [&] { return app->find(u"messagesTabBadge"_s); };
    const auto tabBadgeLabel = [&] {
        QQuickItem *badge = tabBadge();
        return badge ? badge->property("label").toString() : QString();
    };
    ASSERT_TRUE(tabBadge());
    EXPECT_EQ(tabBadgeLabel(), inbox.badgeLabel());

    // Chen speaks first, so "Ava & Ben" has a row to climb.
    const int chenRow = rowTitled(list, u"Ava & Chen"_s);
    ASSERT_GE(chenRow, 0);
    server.postMessage(list.entries()[chenRow].group.conversationId, chenNo, u"ping"_s);
    ASSERT_TRUE(waitUntil([&] { return rowTitled(list, u"Ava & Chen"_s) == 0; }, 5'000));

    QElapsedTimer clock;
    clock.start();
    const QJsonObject sent = server.postMessage(conversationId, benNo, u"See you at the pier at six"_s);
    ASSERT_FALSE(sent.isEmpty());
    ASSERT_TRUE(waitUntil([&] {
        return rowTitled(list, u"Ava & Ben"_s) == 0 && inbox.totalUnread() >= before + 1 &&
               shownText(app->find(u"inboxRow0"_s), "preview").contains(u"See you at the pier at six"_s);
    }, 5'000));
    const qint64 shownAfterMs = clock.elapsed();
    std::cout << "[ figure ] message to the top row and badge in " << shownAfterMs << " ms\n";
    ASSERT_TRUE(waitUntil([&] { return tabBadgeLabel() == inbox.badgeLabel(); }));
    // A screen reader hears the row's unread count and last message, and the tab's count.
    const auto spoken = [](QQuickItem *item) {
        QAccessibleInterface *node = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return node ? node->text(QAccessible::Name) : QString();
    };
    QQuickItem *topRow = app->find(u"inboxRow0"_s);
    QQuickItem *groupLine = topRow ? topRow->findChild<QQuickItem *>(u"groupLine"_s) : nullptr;
    const QString rowName = spoken(groupLine);
    EXPECT_TRUE(rowName.contains(u"Ava & Ben"_s)) << rowName.toStdString();
    EXPECT_TRUE(rowName.contains(u"See you at the pier at six"_s)) << rowName.toStdString();
    EXPECT_TRUE(rowName.contains(u"%1 unread"_s.arg(list.entries()[0].group.unreadCount))) << rowName.toStdString();
    EXPECT_EQ(spoken(app->find(u"tab-messages"_s)), u"Messages, %1 unread"_s.arg(inbox.badgeLabel()));

    // Mark all read, confirmed in the dialog, once the list shows what the
    // service counts; the service agrees afterwards.
    const QString token = app->root().feature<plix::app::SessionFeature>().auth().session()->accessToken;
    ASSERT_TRUE(waitUntil([&] {
        const int chen = rowTitled(list, u"Ava & Chen"_s);
        return chen >= 0 && list.entries()[chen].group.unreadCount > 0;
    }, 5'000));
    ASSERT_GT(serviceUnread(token), 0);
    app->click(app->waitFor(u"markAllRead"_s));
    // Asked plainly: read marks can be set again, so no button is drawn red.
    ASSERT_TRUE(waitUntil([&] { return app->root().alerts().showing(); }));
    EXPECT_EQ(app->root().alerts().destructiveIndex(), -1);
    app->click(app->waitFor(u"alertButton1"_s));
    ASSERT_TRUE(waitUntil([&] { return inbox.totalUnread() == 0; }, 10'000));
    // The work is over when it says so.
    ASSERT_TRUE(waitUntil([&] { return !app->root().toasts().toasts().isEmpty(); }, 10'000));
    EXPECT_EQ(app->root().toasts().toasts().first().toMap().value(u"text"_s).toString(), u"Everything marked as read"_s);
    EXPECT_EQ(serviceUnread(token), 0);
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem *badge = tabBadge();
        return !badge || !badge->isVisible();
    }));
}

// The window closed once its first answers are in, so that no request
// resumes into a closed root.
void closeSettled(std::unique_ptr<AppWindow> &app) {
    plix::app::AppRoot &root = app->root();
    const InboxView &inbox = root.feature<plix::app::InboxFeature>().view();
    EXPECT_TRUE(waitUntil([&] {
        return inbox.state() == InboxView::State::Ready && root.feature<plix::app::LaunchFeature>().launch().snapshot().fresh;
    }, 10'000));
    plix::test::drainEvents();
    app.reset();
}

QStringList shownTitles(const plix::ConversationListStore &list) {
    QStringList titles;
    for (const plix::InboxEntry &entry : list.entries())
        titles << entry.group.displayName;
    return titles;
}

// A start with the account's last list draws its rows while /api/spaces is
// still on its way, and the answer then lands on them as row operations:
// the model is never reset.
TEST_F(MessagesTabEndToEnd, AKeptListShowsBeforeTheServiceAnswersAndTheAnswerLandsInPlace) {
    auto first = openSignedIn(u"ava@plix.test"_s);
    ASSERT_FALSE(HasFatalFailure());
    const QStringList before = shownTitles(first->root().feature<plix::app::InboxFeature>().list());
    ASSERT_FALSE(before.isEmpty());
    closeSettled(first);

    ASSERT_TRUE(server.addFault({{u"pathPrefix"_s, u"/api/spaces"_s}, {u"delayMs"_s, 4000}}));
    auto app = std::make_unique<AppWindow>(profile.path(), server.origin());
    plix::app::InboxFeature &feature = app->root().feature<plix::app::InboxFeature>();
    QSignalSpy resets(feature.view().model(), &QAbstractItemModel::modelReset);
    ASSERT_TRUE(app->waitFor(u"inboxRow0"_s, 3'000));
    EXPECT_EQ(feature.view().state(), InboxView::State::Ready);
    EXPECT_FALSE(feature.groups().groups().has_value()) << "the service answered already";
    EXPECT_EQ(shownTitles(feature.list()), before);

    ASSERT_TRUE(waitUntil([&] { return feature.groups().groups().has_value(); }, 10'000));
    EXPECT_EQ(shownTitles(feature.list()), before);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_TRUE(server.clearFaults());
    closeSettled(app);
}

// A start with the service down draws the account's kept list under the
// connection bar, not "Couldn't load"; the bar says what the line does and
// goes away once Retry reached the service again. With PLIX_SHOTS_DIR, the
// bar is saved light and dark.
TEST_F(MessagesTabEndToEnd, AnOfflineStartShowsTheKeptListUnderTheConnectionBar) {
    using plix::app::ConnectionBar;
    auto first = openSignedIn(u"ava@plix.test"_s);
    ASSERT_FALSE(HasFatalFailure());
    const QStringList before = shownTitles(first->root().feature<plix::app::InboxFeature>().list());
    ASSERT_FALSE(before.isEmpty());
    closeSettled(first);

    // Every call and the line's upgrade refused, as a service that is down.
    ASSERT_TRUE(server.addFault({{u"pathPrefix"_s, u"/"_s}, {u"httpStatus"_s, 503}, {u"code"_s, 1}}));
    plix::ManualClock clock;
    auto app = std::make_unique<AppWindow>(profile.path(), server.origin(), plix::Market::Overseas, nullptr, &clock);
    plix::environmentState().setRuntimeOverride(
        {.apiBaseUrl = server.origin().toString(QUrl::StripTrailingSlash), .wsUrl = server.wsUrl().toString()});
    plix::app::InboxFeature &feature = app->root().feature<plix::app::InboxFeature>();
    const ConnectionBar &bar = app->root().feature<plix::app::FrameFeature>().connection();
    ASSERT_TRUE(app->waitFor(u"inboxRow0"_s, 5'000));
    ASSERT_TRUE(waitUntil([&] {
        const plix::RealtimeStatus line = app->root().realtime().getStatus();
        return line == plix::RealtimeStatus::Connecting || line == plix::RealtimeStatus::Closed;
    }, 5'000));
    ASSERT_TRUE(waitUntil([&] { return feature.groups().error(); }, 5'000)) << "the service answered";
    EXPECT_EQ(feature.view().state(), InboxView::State::Ready);
    EXPECT_EQ(shownTitles(feature.list()), before);
    EXPECT_FALSE(app->find(u"groupGateFailed"_s)) << "the gate closed over the kept list";
    EXPECT_FALSE(app->find(u"inboxError"_s));
    EXPECT_FALSE(app->find(u"connectionBar"_s)) << "the bar showed within its grace";

    clock.advance(ConnectionBar::kGraceMs);
    ASSERT_TRUE(app->waitFor(u"connectionBar"_s, 2'000));
    EXPECT_EQ(textOf(*app, u"connectionText"_s), u"Connecting…"_s);
    EXPECT_FALSE(app->find(u"connectionRetry"_s)->isVisible());
    clock.advance(ConnectionBar::kUnreachableMs);
    ASSERT_TRUE(app->waitFor(u"connectionRetry"_s, 2'000));
    EXPECT_EQ(textOf(*app, u"connectionText"_s), u"Couldn't reach Plix"_s);
    EXPECT_EQ(bar.state(), ConnectionBar::State::Unreachable);
    EXPECT_TRUE(app->find(u"inboxRow0"_s)->isVisible());

    // A pin taken offline shows as pending, not done, until the service has it.
    QString pinId;
    for (const plix::InboxEntry &entry : feature.list().entries()) {
        if (!entry.pinned && !entry.group.isArchived()) {
            pinId = entry.group.conversationId;
            break;
        }
    }
    ASSERT_FALSE(pinId.isEmpty());
    const QAbstractItemModel &rows = *feature.view().model();
    const auto pinPending = [&] {
        for (int i = 0; i < rows.rowCount(); ++i) {
            const QModelIndex at = rows.index(i, 0);
            if (at.data(plix::InboxListModel::ConversationIdRole).toString() == pinId)
                return at.data(plix::InboxListModel::PinPendingRole).toBool();
        }
        return false;
    };
    feature.view().runMenuAction(pinId, u"pin"_s);
    ASSERT_TRUE(waitUntil(pinPending, 5'000)) << "the offline pin showed as done";
    EXPECT_TRUE(feature.pins().isPinned(pinId));

    if (const QString dir = qEnvironmentVariable("PLIX_SHOTS_DIR"); !dir.isEmpty()) {
        for (const QString &appearance : {u"light"_s, u"dark"_s}) {
            app->root().theme().setAppearance(appearance);
            EXPECT_TRUE(app->resize(1000, 640));
            EXPECT_TRUE(app->grab(u"%1/connection-bar-%2.png"_s.arg(dir, appearance)));
        }
    }

    ASSERT_TRUE(server.clearFaults());
    app->click(app->find(u"connectionRetry"_s));
    EXPECT_EQ(textOf(*app, u"connectionText"_s), u"Connecting…"_s);
    ASSERT_TRUE(waitUntil([&] { return app->root().realtime().getStatus() == plix::RealtimeStatus::Ready; }, 10'000));
    EXPECT_EQ(bar.state(), ConnectionBar::State::Hidden);
    ASSERT_TRUE(waitUntil([&] { return !app->find(u"connectionBar"_s); }, 2'000));
    // The service's own list replaces the kept one once the line is back.
    ASSERT_TRUE(waitUntil([&] { return feature.groups().groups().has_value(); }, 10'000));
    // The pin reached the service once the line was back.
    ASSERT_TRUE(waitUntil([&] { return !pinPending(); }, 10'000));
    EXPECT_TRUE(feature.pins().isPinned(pinId));
    // The launch settings wait for their retry on the test's clock: nothing is in flight.
    plix::test::drainEvents();
    app.reset();
}

// Another account signing in on the same profile never sees the list kept
// for the previous one, not even while its own list is on its way.
TEST_F(MessagesTabEndToEnd, AKeptListNeverShowsForAnotherAccount) {
    auto first = openSignedIn(u"ava@plix.test"_s);
    ASSERT_FALSE(HasFatalFailure());
    closeSettled(first);

    auto app = std::make_unique<AppWindow>(profile.path(), server.origin());
    plix::app::InboxFeature &feature = app->root().feature<plix::app::InboxFeature>();
    ASSERT_TRUE(waitUntil([&] { return feature.view().state() == InboxView::State::Ready; }, 10'000));
    auto &auth = app->root().feature<plix::app::SessionFeature>().auth();
    const QString avaNo = auth.userNo();
    plix::test::await(auth.signOut());
    ASSERT_TRUE(server.addFault({{u"pathPrefix"_s, u"/api/spaces"_s}, {u"delayMs"_s, 3000}}));
    plix::test::await(auth.sendEmailOtp(u"ben@plix.test"_s));
    plix::test::await(auth.verifyEmailOtp(u"ben@plix.test"_s, plix::test::DevServerFixture::kFixedOtp));
    ASSERT_NE(auth.userNo(), avaNo);
    ASSERT_TRUE(app->waitFor(u"inboxList"_s, 10'000));
    // Until Ben's answer comes, nothing of Ava's shows.
    EXPECT_TRUE(waitUntil([&] {
        if (!feature.groups().groups().has_value()) {
            EXPECT_EQ(feature.view().rowCount(), 0) << "a row before Ben's own answer";
        }
        return feature.groups().groups().has_value();
    }, 10'000));
    ASSERT_TRUE(waitUntil([&] { return feature.view().state() == InboxView::State::Ready; }, 10'000));
    ASSERT_TRUE(server.clearFaults());
    closeSettled(app);
}

// A new display language re-labels the screen where it stands: the field
// keeps what was typed, the list its scroll position and its selected row,
// while the texts on screen switch.
TEST_F(MessagesTabEndToEnd, ANewLanguageRelabelsTheScreenInPlace) {
    auto app = openAtEmailStep(u"ava@plix.test"_s);
    ASSERT_FALSE(HasFatalFailure());
    plix::app::AppRoot &root = app->root();
    const QPointer<QQuickItem> field = app->find(u"emailField"_s);
    ASSERT_EQ(textOf(*app, u"sendCode"_s), u"Send code"_s);
    plix::test::await(root.feature<plix::app::LaunchFeature>().displayLocale().setMode(plix::DisplayLocaleMode::Zh));
    ASSERT_TRUE(waitUntil([&] { return textOf(*app, u"sendCode"_s) == root.locale().text(u"login.sendCode"_s); }));
    EXPECT_NE(textOf(*app, u"sendCode"_s), u"Send code"_s);
    ASSERT_TRUE(field) << "the screen was built again";
    EXPECT_EQ(field->property("text").toString(), u"ava@plix.test"_s);

    app = finishSignIn(std::move(app));
    ASSERT_FALSE(HasFatalFailure());
    InboxView &inbox = app->root().feature<plix::app::InboxFeature>().view();
    ASSERT_TRUE(waitUntil([&] { return inbox.state() == InboxView::State::Ready; }));
    // Nothing else switches the language from here on.
    ASSERT_TRUE(waitUntil([&] { return app->root().feature<plix::app::LaunchFeature>().launch().snapshot().fresh; }));
    // Short enough for the list to scroll; the last row selected scrolls it.
    ASSERT_TRUE(app->resize(700, 360));
    const QPointer<QQuickItem> list = app->waitFor(u"inboxList"_s);
    ASSERT_TRUE(list);
    const int rows = list->property("count").toInt();
    ASSERT_GT(rows, 2);
    for (int i = 0; i <= 2 * rows; ++i)
        QTest::keyClick(app->window().view(), Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return list->property("currentIndex").toInt() == rows - 1; }));
    const qreal scrolled = list->property("contentY").toReal();
    ASSERT_GT(scrolled, list->property("originY").toReal()) << "the list did not scroll";
    const QString marked = textOf(*app, u"markAllRead"_s);
    plix::test::await(app->root().feature<plix::app::LaunchFeature>().displayLocale().setMode(plix::DisplayLocaleMode::Ko));
    ASSERT_TRUE(waitUntil([&] { return textOf(*app, u"markAllRead"_s) == app->root().locale().text(u"inbox.markAllRead"_s); }));
    EXPECT_NE(textOf(*app, u"markAllRead"_s), marked);
    ASSERT_TRUE(list) << "the screen was built again";
    EXPECT_EQ(list->property("currentIndex").toInt(), rows - 1);
    EXPECT_EQ(list->property("contentY").toReal(), scrolled);
}

// Down moves through each row's group line, then its private line; Enter
// opens the line the keyboard is on.
TEST_F(MessagesTabEndToEnd, KeyboardOpensAPrivateChat) {
    auto app = openSignedIn(u"ava@plix.test"_s);
    ASSERT_FALSE(HasFatalFailure());
    InboxView &inbox = app->root().feature<plix::app::InboxFeature>().view();
    const plix::ConversationListStore &list = app->root().feature<plix::app::InboxFeature>().list();
    ASSERT_TRUE(waitUntil([&] { return inbox.state() == InboxView::State::Ready; }));
    const int ben = rowTitled(list, u"Ava & Ben"_s);
    ASSERT_GE(ben, 0);
    ASSERT_TRUE(list.entries()[ben].group.directAi);
    const QString privateId = list.entries()[ben].group.directAi->conversationId;
    ASSERT_GT(list.entries()[ben].group.directAi->unreadCount, 0); // Mochi wrote
    int presses = 2; // onto the list, then onto the private line
    for (int row = 0; row < ben; ++row)
        presses += list.entries()[row].group.directAi ? 2 : 1;
    const qsizetype depth = app->root().router().stack().size();

    for (int i = 0; i < presses; ++i)
        QTest::keyClick(app->window().view(), Qt::Key_Down);
    app->pressEnter();
    ASSERT_TRUE(waitUntil([&] { return app->root().router().stack().size() == depth + 1; }));
    // Opened from the list: the private chat's unread snapshot is kept for
    // the chat screen, the group's is not. (The service's count stays until
    // the chat screen marks it read.)
    ASSERT_TRUE(list.unreadSnapshot(privateId));
    EXPECT_GT(list.unreadSnapshot(privateId)->count, 0);
    EXPECT_FALSE(list.unreadSnapshot(list.entries()[list.rowOf(privateId)].group.conversationId));
}

// The Menu key opens the first row's menu; a message then lifts another
// island to the top before Enter chooses "Pin": the menu's island is pinned.
TEST_F(MessagesTabEndToEnd, TheMenuKeepsItsIslandWhileRowsMove) {
    const QString benNo = server.signIn(u"ben@plix.test"_s).userNo;
    const QString chenNo = server.signIn(u"chen@plix.test"_s).userNo;
    auto app = openSignedIn(u"ava@plix.test"_s);
    ASSERT_FALSE(HasFatalFailure());
    InboxView &inbox = app->root().feature<plix::app::InboxFeature>().view();
    const plix::ConversationListStore &list = app->root().feature<plix::app::InboxFeature>().list();
    ASSERT_TRUE(waitUntil([&] { return inbox.state() == InboxView::State::Ready && inbox.canChangePins(); }));
    ASSERT_TRUE(waitUntil([&] { return app->root().realtime().getStatus() == plix::RealtimeStatus::Ready; },
                          10'000));
    const int ben = rowTitled(list, u"Ava & Ben"_s);
    const int chen = rowTitled(list, u"Ava & Chen"_s);
    ASSERT_GE(ben, 0);
    ASSERT_GE(chen, 0);
    const QString benId = list.entries()[ben].group.conversationId;
    const QString chenId = list.entries()[chen].group.conversationId;
    server.postMessage(benId, benNo, u"first"_s);
    ASSERT_TRUE(waitUntil([&] { return list.rowOf(benId) == 0; }, 5'000));

    QTest::keyClick(app->window().view(), Qt::Key_Down); // onto the first row
    QTest::keyClick(app->window().view(), Qt::Key_Menu);
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *menu = app->find(u"rowMenu"_s);
        return menu && menu->isVisible();
    }));
    server.postMessage(chenId, chenNo, u"second"_s);
    ASSERT_TRUE(waitUntil([&] { return list.rowOf(chenId) == 0; }, 5'000));
    app->pressEnter(); // "Pin", the first entry
    ASSERT_TRUE(waitUntil([&] { return inbox.isPinned(benId); }, 5'000));
    EXPECT_EQ(list.rowOf(benId), 0);
    EXPECT_FALSE(inbox.isPinned(chenId));
}

// A lived-in inbox, narrow and wide, light and dark, with a row's menu open,
// when PLIX_SHOTS_DIR names a folder.
// At the narrowest split layout (a 300-wide list) a title that fits is shown
// whole, the time giving way rather than the title, and the preview runs
// to the badge.
TEST_F(MessagesTabEndToEnd, TitlesGetTheWidthFirstAndPreviewsFillTheRow) {
    const QString benNo = server.signIn(u"ben@plix.test"_s).userNo;
    auto app = openSignedIn(u"ava@plix.test"_s);
    ASSERT_FALSE(HasFatalFailure());
    InboxView &inbox = app->root().feature<plix::app::InboxFeature>().view();
    const plix::ConversationListStore &list = app->root().feature<plix::app::InboxFeature>().list();
    ASSERT_TRUE(waitUntil([&] { return inbox.state() == InboxView::State::Ready; }));
    const int ben = rowTitled(list, u"Ava & Ben"_s);
    ASSERT_GE(ben, 0);
    const QString longText = u"Bring the kite and the blue blanket, the wind at the pier is perfect today"_s;
    server.postMessage(list.entries()[ben].group.conversationId, benNo, longText);
    ASSERT_TRUE(waitUntil([&] { return shownText(app->find(u"inboxRow0"_s), "preview").contains(u"Bring the kite"_s); },
                          10'000));
    for (const int width : {740, 1200}) {
        ASSERT_TRUE(app->resize(width, 760)) << width;
        QQuickItem *row = app->find(u"inboxRow0"_s);
        ASSERT_TRUE(row);
        auto *line = row->findChild<QQuickItem *>(u"groupLine"_s);
        auto *title = row->findChild<QQuickItem *>(u"title"_s);
        auto *preview = row->findChild<QQuickItem *>(u"preview"_s);
        auto *time = row->findChild<QQuickItem *>(u"time"_s);
        ASSERT_TRUE(line && title && preview && time) << width;
        EXPECT_FALSE(title->property("truncated").toBool()) << width << ": the title was cut";
        EXPECT_GT(time->width(), 0) << width;
        // The preview ends at the badge, past where the time column starts.
        const qreal previewEnd = preview->mapToItem(line, QPointF(preview->width(), 0)).x();
        const qreal timeStart = time->mapToItem(line, QPointF(0, 0)).x();
        EXPECT_GT(previewEnd, timeStart) << width;
        EXPECT_TRUE(preview->property("truncated").toBool()) << width << ": the text is longer than any row";
    }
}

TEST_F(MessagesTabEndToEnd, Screenshots) {
    const QString dir = qEnvironmentVariable("PLIX_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLIX_SHOTS_DIR to take screenshots";
    const QString benNo = server.signIn(u"ben@plix.test"_s).userNo;
    auto app = openSignedIn(u"ava@plix.test"_s);
    ASSERT_FALSE(HasFatalFailure());
    InboxView &inbox = app->root().feature<plix::app::InboxFeature>().view();
    const plix::ConversationListStore &list = app->root().feature<plix::app::InboxFeature>().list();
    ASSERT_TRUE(waitUntil([&] { return inbox.state() == InboxView::State::Ready; }));
    ASSERT_TRUE(waitUntil([&] { return app->root().realtime().getStatus() == plix::RealtimeStatus::Ready; },
                          10'000));
    const int ben = rowTitled(list, u"Ava & Ben"_s);
    ASSERT_GE(ben, 0);
    server.postMessage(list.entries()[ben].group.conversationId, benNo, u"Bring the kite, the wind is perfect"_s);
    const int chen = rowTitled(list, u"Ava & Chen"_s);
    if (chen >= 0)
        inbox.runMenuAction(list.entries()[chen].group.conversationId, u"pin"_s);
    ASSERT_TRUE(waitUntil([&] { return chen < 0 || list.entries()[0].pinned; }, 5'000));
    const int quiet = rowTitled(list, u"Ava's new island"_s);
    const QString quietId = quiet >= 0 ? list.entries()[quiet].group.conversationId : QString();
    const auto offersMute = [&] {
        const auto menu = inbox.menuEntries(quietId);
        return std::any_of(menu.cbegin(), menu.cend(), [](const auto &e) { return e.action == u"mute"_s && e.enabled; });
    };
    if (quiet >= 0 && offersMute()) {
        inbox.runMenuAction(quietId, u"mute"_s);
        ASSERT_TRUE(waitUntil([&] { return inbox.isMuted(quietId); }, 5'000));
    }

    for (const QString &appearance : {u"light"_s, u"dark"_s}) {
        app->root().theme().setAppearance(appearance);
        for (const auto &[language, mode] : {std::pair{u"en"_s, plix::DisplayLocaleMode::En},
                                             std::pair{u"zh"_s, plix::DisplayLocaleMode::Zh}}) {
            plix::test::await(app->root().feature<plix::app::LaunchFeature>().displayLocale().setMode(mode));
            // The narrowest split layout and a wide one.
            for (const int width : {740, 1200}) {
                EXPECT_TRUE(app->resize(width, 760)) << width;
                EXPECT_TRUE(app->grab(u"%1/msgtab-%2-%3-%4.png"_s.arg(dir, QString::number(width), language, appearance)));
            }
        }
        plix::test::await(app->root().feature<plix::app::LaunchFeature>().displayLocale().setMode(plix::DisplayLocaleMode::En));
        QQuickItem *row = app->find(u"inboxRow1"_s);
        ASSERT_TRUE(row);
        const QPointF at = row->mapToScene(QPointF(row->width() * 0.45, 30));
        QTest::mouseClick(app->window().view(), Qt::RightButton, {}, at.toPoint());
        ASSERT_TRUE(app->waitFor(u"rowMenu"_s));
        QTest::qWait(250);
        EXPECT_TRUE(app->grab(u"%1/msgtab-menu-%2.png"_s.arg(dir, appearance)));
        QTest::keyClick(app->window().view(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !app->find(u"rowMenu"_s)->isVisible(); }));
    }
}
