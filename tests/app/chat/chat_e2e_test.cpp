// The chat in the real window against a private local service with the demo
// data: open the long history island from the inbox, jump to a search result,
// scroll back to its first message, see a live message arrive and the read
// state reach the service. With PLIX_SHOTS_DIR, screenshots of the rows in
// light and dark, single and split.
#include "app/e2e/app_window.h"
#include "app/features/chat/chat_feature.h"
#include "app/features/chat/chat_view.h"
#include "app/features/chat/timeline_model.h"
#include "app/features/inbox/inbox_feature.h"
#include "app/features/inbox/inbox_view.h"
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

class ChatEndToEnd : public ::testing::Test {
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
        ASSERT_TRUE(waitUntil([&] { return app->root().realtime().getStatus() == plix::RealtimeStatus::Ready; },
                              10'000));
        const auto &list = app->root().feature<plix::app::InboxFeature>().list();
        for (const auto &entry : list.entries()) {
            if (entry.group.displayName == u"Ava & Dana"_s)
                history = entry.group.conversationId;
        }
        ASSERT_FALSE(history.isEmpty());
        // One code per address a minute: the window signed in first.
        ASSERT_TRUE(server.advanceClock(61'000));
        ava = server.signIn(u"ava@plix.test"_s);
    }

    ChatView *open(const QString &conversationId) {
        app->root().feature<plix::app::InboxFeature>().view().open(conversationId);
        ChatView *view = nullptr;
        const auto ready = [&] {
            view = app->root().feature<plix::app::ChatFeature>().openView(conversationId);
            return view && view->phase() == u"ready"_s && view->timelineModel().rowCount() > 0;
        };
        EXPECT_TRUE(waitUntil(ready, 15'000));
        // The split layout adopts the window's size after a moment, which may
        // move the chat into the pane on a screen of its own.
        EXPECT_TRUE(app->settleLayout());
        EXPECT_TRUE(waitUntil(ready, 15'000));
        return view;
    }

    qint64 unreadOf(const QString &conversationId) {
        const QJsonArray cards = server.get(u"/api/spaces"_s, ava.accessToken).data().toArray();
        for (const QJsonValue &card : cards) {
            if (card["group"_L1]["conversationId"_L1].toString() == conversationId)
                return card["group"_L1]["unreadCount"_L1].toInteger();
        }
        return -1;
    }

    static bool shows(const TimelineModel &model, qint64 seq) { return model.rowOfSeq(seq) >= 0; }

    plix::test::DevServerFixture server{{.seedDemo = true}};
    QTemporaryDir profile;
    std::unique_ptr<AppWindow> app;
    QString history;
    plix::test::SignedInUser ava;
};

TEST_F(ChatEndToEnd, OpenJumpToASearchResultScrollToTheFirstMessageAndSeeANewOneArrive) {
    ChatView *view = open(history);
    ASSERT_TRUE(view);
    ASSERT_TRUE(app->waitFor(u"timeline"_s));
    EXPECT_TRUE(shows(view->timelineModel(), 5000));

    // Search, then the result takes the chat far back with the message highlighted.
    app->click(app->waitFor(u"openSearch"_s));
    ASSERT_TRUE(app->waitFor(u"searchField"_s));
    app->type(u"Message 1201 about"_s);
    QQuickItem *results = app->waitFor(u"searchResults"_s);
    ASSERT_TRUE(results);
    ASSERT_TRUE(waitUntil([&] { return results->property("count").toInt() == 1; }, 10'000));
    QQuickItem *first = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto *content = results->property("contentItem").value<QQuickItem *>();
        const auto items = content ? content->childItems() : QList<QQuickItem *>();
        for (QQuickItem *item : items) {
            if (item->property("modelData").isValid() && item->width() > 0)
                first = item;
        }
        return first != nullptr;
    }));
    app->click(first);
    // The chat's screen may have been made again on the way back.
    ASSERT_TRUE(waitUntil([&] {
        view = app->root().feature<plix::app::ChatFeature>().openView(history);
        return view && view->detached() && !view->highlightedMessageId().isEmpty();
    }, 10'000));
    const TimelineModel &jumped = view->timelineModel();
    EXPECT_TRUE(shows(jumped, 1201));
    const int highlighted = jumped.rowOfMessage(view->highlightedMessageId());
    ASSERT_GE(highlighted, 0);
    EXPECT_TRUE(jumped.data(jumped.index(highlighted), TimelineModel::HighlightedRole).toBool());

    // Back to the latest, then scroll to the very first message.
    view->returnToLatest();
    const TimelineModel &model = view->timelineModel();
    ASSERT_TRUE(waitUntil([&] { return !view->detached() && shows(model, 5000); }));
    QQuickItem *timeline = app->waitFor(u"timeline"_s);
    ASSERT_TRUE(timeline);
    ASSERT_TRUE(waitUntil([&] {
        QMetaObject::invokeMethod(timeline, "positionViewAtEnd");
        return shows(model, 1) && !view->hasMoreOlder();
    }, 240'000));

    // A live message lands at the bottom and the read mark reaches the service.
    const auto dana = server.signIn(u"dana@plix.test"_s);
    const QJsonObject sent = server.postMessage(history, dana.userNo, u"Low tide at noon"_s);
    const qint64 seq = sent["conversationSeq"_L1].toInteger();
    ASSERT_TRUE(waitUntil([&] { return model.rowOfSeq(seq) == 0; }, 10'000));
    EXPECT_EQ(model.data(model.index(0), TimelineModel::TextRole).toString(), u"Low tide at noon"_s);
    EXPECT_TRUE(waitUntil([&] { return unreadOf(history) == 0; }, 10'000));
}

TEST_F(ChatEndToEnd, NoReadIsSentWhileTheWindowIsHidden) {
    ASSERT_TRUE(open(history));
    // The screen showing the chat may be made again as the layout settles.
    const auto shown = [&](qint64 seq) {
        ChatView *view = app->root().feature<plix::app::ChatFeature>().openView(history);
        return view && view->timelineModel().rowOfSeq(seq) >= 0;
    };
    app->window().view()->hide();
    ASSERT_TRUE(waitUntil([&] { return !app->window().isActive(); }));
    const auto dana = server.signIn(u"dana@plix.test"_s);
    const QJsonObject sent = server.postMessage(history, dana.userNo, u"Are you there?"_s);
    const qint64 seq = sent["conversationSeq"_L1].toInteger();
    ASSERT_TRUE(waitUntil([&] { return shown(seq); }, 10'000));
    QTest::qWait(300);
    EXPECT_EQ(unreadOf(history), 1);
    app->window().showMainWindow();
    EXPECT_TRUE(waitUntil([&] { return unreadOf(history) == 0; }, 10'000));
}

TEST_F(ChatEndToEnd, Screenshots) {
    const QString dir = qEnvironmentVariable("PLIX_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLIX_SHOTS_DIR to take screenshots";
    for (const QSize size : {QSize(1280, 800), QSize(620, 800)}) {
        app->window().view()->resize(size);
        ChatView *view = open(history);
        ASSERT_TRUE(view);
        QTest::qWait(400);
        for (const QString &appearance : {u"light"_s, u"dark"_s}) {
            app->root().theme().setAppearance(appearance);
            QTest::qWait(200);
            EXPECT_TRUE(app->grab(u"%1/chat-%2-%3.png"_s.arg(dir, size.width() > 740 ? u"split"_s : u"single"_s,
                                                            appearance)));
        }
        app->root().router().reset(u"/"_s);
        QTest::qWait(200);
    }
}

} // namespace
