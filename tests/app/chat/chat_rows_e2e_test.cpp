// The chat's rows in the real window against a private local service with
// the demo data: a card row drawn from the service and acted on, a reaction
// chosen from the message menu shown as a pill, a copied text, a link opened
// through the check, and what a screen reader hears of a row.
#include "app/e2e/app_window.h"
#include "app/features/cards/cards_feature.h"
#include "app/features/chat/chat_feature.h"
#include "app/features/chat/chat_view.h"
#include "app/features/chat/timeline_model.h"
#include "app/features/inbox/inbox_feature.h"
#include "app/features/inbox/inbox_view.h"
#include "app/features/reactions/reactions_feature.h"
#include "app/nav/router.h"
#include "app/root/app_root.h"
#include "app/theme/theme.h"
#include "core/env/environment_state.h"
#include "core/inbox/conversation_list_store.h"
#include "core/realtime/realtime_manager.h"
#include "shell/main_window.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::ChatView;
using plix::app::InboxView;
using plix::app::TimelineModel;
using plix::app::test::AppWindow;
using plix::test::waitUntil;

namespace {

// Drives the chat's own rows in the full window, from the service's data to the drawn item and
// back. Tests find a message in the timeline model, have the list scroll to it, then click or
// query the item that draws it. Results are read from the model, the service's request log, the
// clipboard or the list of opened links. Rows move and items are made again as messages arrive, so
// views, rows and items are looked up afresh after a wait.
QQuickItem *findIn(QQuickItem *item, const QString &objectName) {
    if (!item)
        return nullptr;
    if (item->objectName() == objectName && item->isVisible())
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findIn(child, objectName))
            return found;
    }
    return nullptr;
}

// Signs Ava in through the window and Ben directly at the service, so that Ben's messages reach
// the window as live ones. The conversation ids come from the inbox, which must be ready before
// its entries are read.
class ChatRowsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        ASSERT_TRUE(profile.isValid());
        app = std::make_unique<AppWindow>(profile.path(), server.origin());
        plix::environmentState().setRuntimeOverride(
            {.apiBaseUrl = server.origin().toString(QUrl::StripTrailingSlash), .wsUrl = server.wsUrl().toString()});
        ASSERT_TRUE(app->signInByEmail(u"ava@plix.test"_s, plix::test::DevServerFixture::kFixedOtp));
        InboxView &inbox = app->root().feature<plix::app::InboxFeature>().view();
        ASSERT_TRUE(waitUntil([&] { return inbox.state() == InboxView::State::Ready; }));
        // Tests post messages and expect them to arrive live, so the connection has to be up
        // before any of them starts.
        ASSERT_TRUE(waitUntil([&] { return app->root().realtime().getStatus() == plix::RealtimeStatus::Ready; },
                              10'000));
        for (const auto &entry : app->root().feature<plix::app::InboxFeature>().list().entries()) {
            if (entry.group.displayName == u"Ava & Ben"_s)
                group = entry.group.conversationId;
            if (entry.group.displayName == u"Ava & Dana"_s)
                history = entry.group.conversationId;
        }
        ASSERT_FALSE(group.isEmpty());
        ASSERT_TRUE(server.advanceClock(61'000));
        ben = server.signIn(u"ben@plix.test"_s);
    }

    ChatView *open(const QString &conversationId) {
        app->root().feature<plix::app::InboxFeature>().view().open(conversationId);
        // Asks for the view each time instead of keeping a pointer, since the layout may replace
        // the chat's screen between two polls.
        const auto ready = [&] {
            ChatView *view = current(conversationId);
            return view && view->phase() == u"ready"_s && view->timelineModel().rowCount() > 0;
        };
        EXPECT_TRUE(waitUntil(ready, 15'000));
        // The split layout adopts the window's size after a moment.
        QTest::qWait(400);
        // Waits a second time because settling can move the chat to a new screen that has to load
        // again; the view returned is the one found after that.
        EXPECT_TRUE(waitUntil(ready, 15'000));
        return current(conversationId);
    }
    ChatView *current(const QString &conversationId) {
        return app->root().feature<plix::app::ChatFeature>().openView(conversationId);
    }

    // The message whose text starts so, newest first.
    QString messageStarting(const TimelineModel &model, const QString &start) {
        // Row 0 is the newest message, so counting up returns the latest match. An empty id means
        // no loaded row starts this way.
        for (int i = 0; i < model.rowCount(); ++i) {
            if (model.data(model.index(i), TimelineModel::TextRole).toString().startsWith(start))
                return model.data(model.index(i), TimelineModel::MessageIdRole).toString();
        }
        return {};
    }

    // The drawn row of a message, brought on screen.
    QQuickItem *rowItem(ChatView &view, const QString &messageId) {
        QQuickItem *timeline = app->waitFor(u"timeline"_s);
        if (!timeline)
            return nullptr;
        QQuickItem *found = nullptr;
        // A list view keeps items only around what it shows, so the row must be scrolled to before
        // its item exists. Row number and position are set again on every poll, because messages
        // arriving meanwhile shift them.
        waitUntil([&] {
            const int row = view.timelineModel().rowOfMessage(messageId);
            QMetaObject::invokeMethod(timeline, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 1));
            auto *content = timeline->property("contentItem").value<QQuickItem *>();
            for (QQuickItem *item : content ? content->childItems() : QList<QQuickItem *>()) {
                // A time label can carry the same message id as the row it belongs to, so labels
                // are left out. Hidden items are passed over too.
                if (item->isVisible() && item->property("messageId").toString() == messageId
                    && item->property("kind").toString() != u"timeLabel"_s)
                    found = item;
            }
            return found != nullptr;
        });
        // Null when the wait ran out; callers check before using it.
        return found;
    }

    void rightClick(QQuickItem *item) {
        // Right-clicks the middle of the item, mapped to scene coordinates, which is what the
        // window's mouse event needs.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(app->window().view(), Qt::RightButton, {}, centre.toPoint());
    }

    // The app is declared after the service and the profile folder, so it is destroyed before
    // either of them.
    plix::test::DevServerFixture server{{.seedDemo = true}};
    QTemporaryDir profile;
    std::unique_ptr<AppWindow> app;
    QString group;
    QString history;
    plix::test::SignedInUser ben;
};

TEST_F(ChatRowsEndToEnd, ACardRowFromTheServiceActsAndAReactionFromTheMenuShowsItsPill) {
    ChatView *view = open(group);
    ASSERT_TRUE(view);
    const TimelineModel &model = view->timelineModel();

    // The alarm's card comes with its message and is drawn in its row.
    const QString sunrise = messageStarting(model, u"Sunrise over the harbour"_s);
    ASSERT_FALSE(sunrise.isEmpty());
    const QModelIndex card = model.index(model.rowOfMessage(sunrise));
    EXPECT_EQ(model.data(card, TimelineModel::KindRole).toString(), u"card"_s);
    QQuickItem *ack = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // rowItem can return null while the list is still loading; the poll then simply tries
        // again.
        QQuickItem *cardRow = rowItem(*view, sunrise);
        return cardRow && (ack = findIn(cardRow, u"cardButton"_s)) != nullptr;
    }));
    // Older pages may still arrive above it: click once the list rests.
    QTest::qWait(500);
    // The item found above may have been replaced while older pages came in, so the button is
    // looked up again just before the click.
    ack = findIn(rowItem(*view, sunrise), u"cardButton"_s);
    ASSERT_TRUE(ack);
    app->click(ack);
    plix::app::CardsFeature &cards = app->root().feature<plix::app::CardsFeature>();
    // A barrierSeq above 0 shows that the client has taken in an answer for this card.
    ASSERT_TRUE(waitUntil([&] {
        const auto *entry = cards.sync().entry(group, sunrise);
        return entry && entry->barrierSeq > 0;
    }, 10'000));
    // Checks the other end too: the service's own log must hold a request to this message's
    // actions path.
    EXPECT_TRUE(waitUntil([&] {
        for (const QJsonValue &request : server.recentRequests()) {
            if (request[u"path"_s].toString().contains(u"/cards/"_s + sunrise + u"/actions"_s))
                return true;
        }
        return false;
    }));

    // A card announced without its data is read once its row is on screen.
    const QString movie = messageStarting(model, u"Friday movie night noted"_s);
    ASSERT_FALSE(movie.isEmpty());
    // Bringing the row on screen is what starts the read; without it the wait below would have
    // nothing to wait for.
    ASSERT_TRUE(rowItem(*view, movie));
    EXPECT_TRUE(waitUntil([&] {
        // The row number is worked out inside the poll, since it changes if messages arrive during
        // the wait.
        const QVariantMap tree = model.data(model.index(model.rowOfMessage(movie)), TimelineModel::CardRole).toMap();
        return !tree.value(u"root"_s).toMap().isEmpty();
    }, 10'000));

    // A message of Ben's: the menu's first quick reaction becomes the user's pill.
    const QJsonObject sent = server.postMessage(group, ben.userNo, u"Bring the thermos"_s);
    // The new message must be in row 0, because the next line takes its id from there.
    ASSERT_TRUE(waitUntil([&] { return model.rowOfSeq(sent["conversationSeq"_L1].toInteger()) == 0; }, 10'000));
    const QString said = model.data(model.index(0), TimelineModel::MessageIdRole).toString();
    QQuickItem *row = rowItem(*view, said);
    ASSERT_TRUE(row);
    plix::app::ReactionsFeature &reactions = app->root().feature<plix::app::ReactionsFeature>();
    // The quick reactions may still be loading, and front() needs a list that is not empty.
    ASSERT_TRUE(waitUntil([&] { return !reactions.quickReactions().isEmpty(); }, 10'000));
    // Takes the type from the feature instead of naming one, so the test follows whatever reaction
    // comes first.
    const QString type = reactions.quickReactions().front().toMap().value(u"type"_s).toString();
    rightClick(row);
    QQuickItem *quick = app->waitFor(u"quickReaction."_s + type);
    ASSERT_TRUE(quick);
    EXPECT_TRUE(app->waitFor(u"menu.copy"_s));
    EXPECT_TRUE(app->waitFor(u"menu.delete"_s));
    // find() looks once without waiting. That is enough here, as the menu's other entries have
    // already been seen.
    EXPECT_FALSE(app->find(u"menu.unsend"_s)) << "not the user's own message";
    app->click(quick);
    ASSERT_TRUE(waitUntil([&] {
        // Exactly one pill, of the chosen type and marked as the user's own: a doubled or foreign
        // reaction would fail this.
        const QVariantList pills = model.data(model.index(model.rowOfMessage(said)), TimelineModel::ReactionsRole).toList();
        return pills.size() == 1 && pills.front().toMap().value(u"type"_s) == type
            && pills.front().toMap().value(u"mine"_s).toBool();
    }, 10'000));
    // Fetches the item again, as the row may have been redrawn with its pill; the copy and screen
    // reader steps use this one.
    row = rowItem(*view, said);
    ASSERT_TRUE(row);
    EXPECT_TRUE(waitUntil([&] { return findIn(row, u"pill."_s + type) != nullptr; }));

    // Copy puts the text on the clipboard.
    rightClick(row);
    QQuickItem *copy = app->waitFor(u"menu.copy"_s);
    ASSERT_TRUE(copy);
    app->click(copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Bring the thermos"_s);

    // What a screen reader hears: who, when and what.
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(row);
    ASSERT_TRUE(spoken);
    const QString name = spoken->text(QAccessible::Name);
    EXPECT_TRUE(name.contains(u"Ben"_s)) << name.toStdString();
    EXPECT_TRUE(name.contains(u"Bring the thermos"_s)) << name.toStdString();
    // The time is read from the model, so the check does not depend on the clock or the locale's
    // format.
    EXPECT_TRUE(name.contains(model.data(model.index(model.rowOfMessage(said)), TimelineModel::TimeTextRole).toString()));
}

TEST_F(ChatRowsEndToEnd, ALinkInARowOpensOnlyThroughTheCheck) {
    // The deny list has to be set before the links are activated, as it decides the answer to the
    // check.
    ASSERT_EQ(server.dev("POST", u"/__dev/link-check"_s, QJsonObject{{u"deny"_s, QJsonArray{u"evil.tld"_s}}}).httpStatus,
              200);
    ChatView *view = open(group);
    ASSERT_TRUE(view);
    const TimelineModel &model = view->timelineModel();
    const QJsonObject sent =
        server.postMessage(group, ben.userNo, u"Tide tables at https://example.test/tides and https://evil.tld/x"_s);
    ASSERT_TRUE(waitUntil([&] { return model.rowOfSeq(sent["conversationSeq"_L1].toInteger()) == 0; }, 10'000));
    QQuickItem *row = rowItem(*view, model.data(model.index(0), TimelineModel::MessageIdRole).toString());
    ASSERT_TRUE(row);
    // Raises the row's signal directly, so no click has to hit the link text. The denied link goes
    // first: were it let through, it would have the better chance to show up in the list.
    for (const QString &url : {u"https://evil.tld/x"_s, u"https://example.test/tides"_s})
        QMetaObject::invokeMethod(row, "linkActivated", Q_ARG(QString, url));
    ASSERT_TRUE(waitUntil([&] { return !app->openedUrls.isEmpty(); }, 10'000));
    // Leaves time for a late second opening. The comparison is with the whole list, so one extra
    // link fails it.
    QTest::qWait(300);
    EXPECT_EQ(app->openedUrls, QStringList{u"https://example.test/tides"_s});
}

TEST_F(ChatRowsEndToEnd, Screenshots) {
    const QString dir = qEnvironmentVariable("PLIX_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLIX_SHOTS_DIR to take screenshots";
    // The two widths fall on either side of the 740 used for the file names: 1280 is saved as
    // "split", 620 as "single".
    for (const QSize size : {QSize(1280, 800), QSize(620, 800)}) {
        app->window().view()->resize(size);
        for (const auto &[name, id] : {std::pair{u"cards"_s, group}, std::pair{u"history"_s, history}}) {
            // Opened after the resize, so the view belongs to the layout being pictured.
            ChatView *view = open(id);
            ASSERT_TRUE(view);
            QTest::qWait(600);
            for (const QString &appearance : {u"light"_s, u"dark"_s}) {
                app->root().theme().setAppearance(appearance);
                QTest::qWait(300);
                EXPECT_TRUE(app->grab(u"%1/chat-rows-%2-%3-%4.png"_s.arg(
                    dir, name, size.width() > 740 ? u"split"_s : u"single"_s, appearance)));
                // The message menu over the newest message.
                const TimelineModel &model = view->timelineModel();
                // Looked up in each round, because the change of appearance and the waits give the
                // list time to remake its items.
                QQuickItem *newest = rowItem(*view, model.data(model.index(0), TimelineModel::MessageIdRole).toString());
                ASSERT_TRUE(newest);
                rightClick(newest);
                QTest::qWait(300);
                EXPECT_TRUE(app->grab(u"%1/chat-rows-%2-menu-%3-%4.png"_s.arg(
                    dir, name, size.width() > 740 ? u"split"_s : u"single"_s, appearance)));
                // Closes the menu, or it would cover the next appearance's plain picture and take
                // its clicks.
                QTest::keyClick(app->window().view(), Qt::Key_Escape);
                QTest::qWait(100);
            }
            // Returns to the start, so the next conversation is opened from the inbox and not on
            // top of this one.
            app->root().router().reset(u"/"_s);
            QTest::qWait(200);
        }
    }
}

} // namespace
