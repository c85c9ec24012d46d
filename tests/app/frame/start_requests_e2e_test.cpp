// A start with a stored session against a private local service asks for
// each shared load once: the island list, the pins and the private-mode
// settings, however many parts of the client want them at start-up (the
// session, the island count, the inbox, the realtime line's first resync,
// the window coming to the foreground). Once it has settled, no animation
// runs: one running anywhere, even out of sight, keeps the window drawing.
#include "app/e2e/app_window.h"

#include "app/features/frame/frame_feature.h"
#include "app/features/frame/group_count_store.h"
#include "app/features/inbox/inbox_feature.h"
#include "app/features/privacy/privacy_feature.h"
#include "app/features/session/auth_store.h"
#include "app/features/session/session_feature.h"
#include "core/env/environment_state.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/group_list_store.h"
#include "core/pins/pinned_islands_store.h"
#include "core/privacy/private_mode_controller.h"
#include "core/realtime/realtime_manager.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::test::AppWindow;
using plix::test::await;
using plix::test::waitUntil;

namespace {

// Every start-up load has answered and the first resync after the realtime
// line came up has run its routes.
bool startupSettled(AppWindow &app, const bool &resyncPassed) {
    auto &root = app.root();
    auto &inbox = root.feature<plix::app::InboxFeature>();
    return waitUntil(
        [&] {
            return resyncPassed && root.realtime().getStatus() == plix::RealtimeStatus::Ready &&
                   inbox.list().status() == plix::ConversationListStatus::Ready && !inbox.groups().isLoading() &&
                   inbox.pins().state().mode == plix::PinsMode::Cloud && !inbox.pins().state().syncing &&
                   root.feature<plix::app::PrivacyFeature>().controller().snapshot().ready &&
                   root.feature<plix::app::FrameFeature>().groupCount().gate() ==
                       plix::app::GroupCountStore::Gate::None;
        },
        15'000);
}

// The QML animations of the window that are running, by their parent's name.
void collectRunning(QObject *object, QStringList &running) {
    for (const QMetaObject *type = object->metaObject(); type; type = type->superClass()) {
        if (qstrcmp(type->className(), "QQuickAbstractAnimation") == 0) {
            if (object->property("running").toBool())
                running << QString::fromLatin1(object->parent() ? object->parent()->metaObject()->className() : "?");
            break;
        }
    }
    for (QObject *child : object->children())
        collectRunning(child, running);
    // Delegates of repeaters and views have no QObject parent.
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        for (QQuickItem *visual : item->childItems()) {
            if (visual->parent() != object)
                collectRunning(visual, running);
        }
    }
}

int countOf(const QJsonArray &requests, const QString &path) {
    int n = 0;
    for (const QJsonValue &r : requests)
        n += r["method"_L1].toString() == u"GET"_s && r["path"_L1].toString() == path ? 1 : 0;
    return n;
}

TEST(StartRequests, AStartWithAStoredSessionAsksForEachSharedLoadOnce) {
    plix::test::DevServerFixture server{{.seedDemo = true}};
    ASSERT_TRUE(server.start()) << server.lastError().toStdString();
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    // The window's own addresses name no realtime line: this service's.
    const auto open = [&] {
        auto app = std::make_unique<AppWindow>(profile.path(), server.origin());
        plix::environmentState().setRuntimeOverride(
            {.apiBaseUrl = server.origin().toString(QUrl::StripTrailingSlash), .wsUrl = server.wsUrl().toString()});
        return app;
    };
    {
        // A first run signs in and leaves the session in the profile.
        auto first = open();
        AppWindow &app = *first;
        auto &auth = app.root().feature<plix::app::SessionFeature>().auth();
        ASSERT_TRUE(app.waitFor(u"loginScreen"_s));
        await(auth.sendEmailOtp(u"ava@plix.test"_s));
        await(auth.verifyEmailOtp(u"ava@plix.test"_s, plix::test::DevServerFixture::kFixedOtp));
        bool passed = false;
        const auto pass = app.root().realtime().subscribeResyncPass([&passed] { passed = true; });
        ASSERT_TRUE(startupSettled(app, passed));
    }
    ASSERT_TRUE(server.clearRequests());

    auto second = open();
    AppWindow &app = *second;
    bool passed = false;
    const auto pass = app.root().realtime().subscribeResyncPass([&passed] { passed = true; });
    ASSERT_TRUE(app.waitFor(u"inboxRow0"_s, 15'000));
    ASSERT_TRUE(startupSettled(app, passed));

    const QJsonArray requests = server.recentRequests();
    EXPECT_EQ(countOf(requests, u"/api/spaces"_s), 1);
    EXPECT_EQ(countOf(requests, u"/api/me/island-pins"_s), 1);
    EXPECT_EQ(countOf(requests, u"/api/me/private-mode"_s), 1);

    // At rest: the screen's one-off transitions end, and nothing else runs.
    QStringList running;
    EXPECT_TRUE(waitUntil([&] {
        running.clear();
        collectRunning(app.window().view()->rootObject(), running);
        return running.isEmpty();
    })) << running.join(u", "_s).toStdString();
}

} // namespace
