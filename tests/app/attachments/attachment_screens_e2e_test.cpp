// The attachment screens in the real window: the tray with photos in their
// states, the voice bubble and the recorder load and draw. Set
// PLIX_SCREENSHOT_DIR to keep the frames.
#include "../e2e/app_window.h"

#include "app/features/attachments/attachment_tray_view.h"
#include "app/features/session/auth_store.h"
#include "core/session/session_store.h"
#include "core/storage/file_secret_store.h"
#include "core/storage/sqlite_key_value_store.h"
#include "app/features/attachments/attachments_feature.h"
#include "app/features/session/session_feature.h"
#include "image_fixtures.h"
#include "shell/assets/compiled_pages.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickView>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::test::AppWindow;
using plix::test::waitUntil;

namespace {

// Loads a compiled page, creates its item with the given properties and lays it over the window's
// own content at the given height. Null when the page does not make an item, so callers assert on
// the result before using it.
QQuickItem *place(AppWindow &app, const QString &page, const QVariantMap &properties, qreal y) {
    QQmlEngine *engine = app.window().view()->engine();
    const auto url = plix::shell::compiledPageUrl(page);
    EXPECT_TRUE(url) << page.toStdString();
    QQmlComponent component(engine, *url);
    // Loading may go on after the constructor returns, and an item can be created only from a
    // component that is ready.
    EXPECT_TRUE(waitUntil([&] { return !component.isLoading(); }));
    EXPECT_EQ(component.status(), QQmlComponent::Ready) << component.errorString().toStdString();
    // Properties given at creation are set before the item completes, so a page that requires them
    // never runs without them.
    auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
    if (!item)
        return nullptr;
    QQuickItem *root = app.window().view()->rootObject();
    // The two parents do different work: the parent item puts the page in the scene so that it
    // draws, the object parent owns it, so it is deleted together with the root.
    item->setParentItem(root);
    item->setParent(root);
    item->setZ(100);
    item->setX(24);
    item->setY(y);
    // A floor, not a fixed width: an item with an implicit width of 200 gets 360, one of 420 keeps
    // 420.
    item->setWidth(std::max<qreal>(item->implicitWidth(), 360));
    return item;
}

// Writes the photos as 300 x 200 PNG files into the given folder, which must outlive the use of
// the addresses.
QList<QUrl> photos(const QTemporaryDir &files, int count) {
    QList<QUrl> urls;
    const QColor colours[] = {Qt::darkCyan, Qt::darkMagenta, Qt::darkYellow};
    for (int i = 0; i < count; ++i) {
        QImage image = plix::test::markedImage(300, 200);
        // The fill paints over the red quadrant too, so each photo is one flat colour. The colours
        // repeat after three: photo 3 would look like photo 0.
        image.fill(colours[i % 3]);
        const QString path = files.filePath(u"photo-%1.png"_s.arg(i));
        image.save(path);
        urls << QUrl::fromLocalFile(path);
    }
    return urls;
}

// Does nothing, not even the pause, unless the folder is named in the environment, so ordinary
// runs lose no time here.
void grabIfAsked(AppWindow &app, const QString &name) {
    if (const QString dir = qEnvironmentVariable("PLIX_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        // The condition never holds, so this wait runs to its limit before the frame is taken.
        waitUntil([] { return false; }, 300);
        EXPECT_TRUE(app.grab(QDir(dir).filePath(name)));
    }
}

// A signed-in profile as a previous run leaves it.
bool signedInProfile(plix::test::DevServerFixture &server, const QString &dir) {
    // Has to run before the window is built on the same folder: the session saved here is what
    // brings the client up signed in. An empty user number means that the sign-in failed, and
    // nothing is written.
    const auto user = server.signIn(u"ada@example.test"_s);
    if (user.userNo.isEmpty())
        return false;
    plix::SqliteKeyValueStore storage(dir);
    plix::FileSecretStore secrets(dir);
    const QString origin = server.origin().toString(QUrl::StripTrailingSlash);
    auto sessions = plix::createSessionStore(storage, secrets, [origin] { return origin; });
    // Saving is asynchronous and the stores are locals of this function, so it must be finished
    // before they go out of scope.
    plix::test::await(sessions->save(
        plix::AuthSession{.userNo = user.userNo, .accessToken = user.accessToken, .refreshToken = user.refreshToken}));
    return true;
}

// Follows two photos from the drop to their payloads, with the session restored from the profile
// and the uploads slowed by the development server.
TEST(AttachmentScreens, DroppedPhotosShowTheirProgressAndBecomeReady) {
    plix::test::DevServerFixture server;
    ASSERT_TRUE(server.start()) << server.lastError().toStdString();
    QTemporaryDir profile;
    QTemporaryDir files;
    ASSERT_TRUE(signedInProfile(server, profile.path()));
    AppWindow app(profile.path(), server.origin());
    auto &auth = app.root().feature<plix::app::SessionFeature>().auth();
    // Photos are added only once the session is restored; without one their uploads fail, as the
    // next test shows.
    ASSERT_TRUE(waitUntil([&] { return auth.status() == plix::app::AuthStore::Status::Authed; }));
    // The storage holds each answer a while, so the progress can be seen.
    ASSERT_EQ(server.dev("POST", u"/__dev/uploads"_s, QJsonObject{{u"storage"_s, u"slow"_s}, {u"slowMs"_s, 1500}})
                  .httpStatus,
              200);
    QQuickItem *root = app.window().view()->rootObject();
    // The tray and the drop area get this same view, so what is added through it belongs to both
    // pages.
    plix::app::AttachmentTrayView *view = app.root().feature<plix::app::AttachmentsFeature>().openTray(root);
    QQuickItem *tray = place(app, u"/features/attachments/AttachmentTray.qml"_s,
                             {{u"view"_s, QVariant::fromValue(view)}}, 80);
    ASSERT_TRUE(tray);
    QQuickItem *drop = place(app, u"/features/attachments/AttachmentDropArea.qml"_s,
                             {{u"view"_s, QVariant::fromValue(view)}}, 180);
    ASSERT_TRUE(drop);
    // What a drop of files hands the area.
    ASSERT_TRUE(QMetaObject::invokeMethod(view, "addUrls", Q_ARG(QList<QUrl>, photos(files, 2))));
    // Reads the progress through the model's role, the way a delegate in the tray would.
    const auto progressOf = [view](int row) {
        return view->data(view->index(row), plix::app::AttachmentTrayView::ProgressRole).toDouble();
    };
    // Both uploads can be past one half while the storage still holds back its answers, which
    // leaves time to see the uploading state and keep a frame of it.
    ASSERT_TRUE(waitUntil([&] { return progressOf(0) > 0.5 && progressOf(1) > 0.5; }));
    EXPECT_TRUE(view->hasUploading());
    grabIfAsked(app, u"attachments-uploading.png"_s);
    // The end of uploading alone proves nothing, since a failed photo stops uploading too; the
    // status of each row is checked after it.
    ASSERT_TRUE(waitUntil([&] { return !view->hasUploading(); }));
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(view->data(view->index(row), plix::app::AttachmentTrayView::StatusRole).toString(), u"ready"_s);
        EXPECT_DOUBLE_EQ(progressOf(row), 1.0);
    }
    // Gives one payload for each photo. The width of 300 is that of the files written by photos(),
    // so small pictures keep their size.
    const QList<QJsonObject> payloads = plix::test::await(view->media().ensureAllUploaded());
    ASSERT_EQ(payloads.size(), 2);
    EXPECT_EQ(payloads[0][u"image"_s][u"width"_s].toInt(), 300);
    grabIfAsked(app, u"attachments-ready.png"_s);
}

// Uses an empty profile, so there is no session. That makes the failed state easy to reach, and
// the three pages must draw without one.
TEST(AttachmentScreens, TrayBubbleAndRecorderDraw) {
    plix::test::DevServerFixture server;
    ASSERT_TRUE(server.start()) << server.lastError().toStdString();
    QTemporaryDir profile;
    QTemporaryDir files;
    AppWindow app(profile.path(), server.origin());
    // The root object is the parent for the view and for each placed page, so it has to exist
    // first.
    ASSERT_TRUE(waitUntil([&] { return app.window().view()->rootObject() != nullptr; }));

    auto &attachments = app.root().feature<plix::app::AttachmentsFeature>();
    QQuickItem *root = app.window().view()->rootObject();
    plix::app::AttachmentTrayView *view = attachments.openTray(root);
    const QList<QUrl> urls = photos(files, 3);
    // Not signed in: the uploads fail, and each photo offers a retry.
    EXPECT_EQ(view->addUrls(urls), 3);
    // The result is the number of files taken, so false here means zero: a text file is no photo,
    // and the count below stays at three.
    EXPECT_FALSE(view->addUrls({QUrl::fromLocalFile(files.filePath(u"notes.txt"_s))}));
    // A failed upload no longer counts as uploading, so this wait ends without a success.
    ASSERT_TRUE(waitUntil([&] { return !view->hasUploading(); }));
    EXPECT_EQ(view->count(), 3);
    EXPECT_TRUE(view->data(view->index(0), plix::app::AttachmentTrayView::FailedRole).toBool());

    // The page is placed after the uploads have failed, so it has to draw rows that were in the
    // model before it was created.
    QQuickItem *tray = place(app, u"/features/attachments/AttachmentTray.qml"_s,
                             {{u"view"_s, QVariant::fromValue(view)}}, 80);
    ASSERT_TRUE(tray);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(tray->height(), 88);
    const QVariantMap voice{{u"url"_s, QString()}, {u"durationMs"_s, 42'000}, {u"transcript"_s, u"See you at six."_s}};
    QQuickItem *bubble = place(app, u"/features/attachments/VoiceBubble.qml"_s,
                               {{u"media"_s, voice}, {u"messageId"_s, u"m1"_s}, {u"mine"_s, true}}, 190);
    ASSERT_TRUE(bubble);
    // The width is asked for with the same 42 seconds that the bubble was given. It is a lower
    // bound: the bubble may be wider than its duration calls for, never narrower.
    EXPECT_GE(bubble->implicitWidth(), attachments.voiceBubbleWidth(42'000));
    QQuickItem *recorder = place(app, u"/features/attachments/VoiceRecorder.qml"_s, {}, 290);
    ASSERT_TRUE(recorder);

    grabIfAsked(app, u"attachments.png"_s);
    // Photos are removed by their id, not by their row, so the id is read from row 0 first. Three
    // photos become two.
    view->remove(view->data(view->index(0), plix::app::AttachmentTrayView::ItemIdRole).toString());
    EXPECT_EQ(view->count(), 2);
}

} // namespace
