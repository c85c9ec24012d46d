// The attachment screens in the real window: the tray with photos in their
// states, the voice bubble and the recorder load and draw. Set
// PLIX_SCREENSHOT_DIR to keep the frames.
#include "../e2e/app_window.h"

#include "app/features/attachments/attachment_tray_view.h"
#include "app/features/attachments/attachments_feature.h"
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

QQuickItem *place(AppWindow &app, const QString &page, const QVariantMap &properties, qreal y) {
    QQmlEngine *engine = app.window().view()->engine();
    const auto url = plix::shell::compiledPageUrl(page);
    EXPECT_TRUE(url) << page.toStdString();
    QQmlComponent component(engine, *url);
    EXPECT_TRUE(waitUntil([&] { return !component.isLoading(); }));
    EXPECT_EQ(component.status(), QQmlComponent::Ready) << component.errorString().toStdString();
    auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
    if (!item)
        return nullptr;
    QQuickItem *root = app.window().view()->rootObject();
    item->setParentItem(root);
    item->setParent(root);
    item->setZ(100);
    item->setX(24);
    item->setY(y);
    item->setWidth(std::max<qreal>(item->implicitWidth(), 360));
    return item;
}

TEST(AttachmentScreens, TrayBubbleAndRecorderDraw) {
    plix::test::DevServerFixture server;
    ASSERT_TRUE(server.start()) << server.lastError().toStdString();
    QTemporaryDir profile;
    QTemporaryDir files;
    AppWindow app(profile.path(), server.origin());
    ASSERT_TRUE(waitUntil([&] { return app.window().view()->rootObject() != nullptr; }));

    auto &attachments = app.root().feature<plix::app::AttachmentsFeature>();
    QQuickItem *root = app.window().view()->rootObject();
    plix::app::AttachmentTrayView *view = attachments.openTray(root);
    QList<QUrl> urls;
    const QColor colours[] = {Qt::darkCyan, Qt::darkMagenta, Qt::darkYellow};
    for (int i = 0; i < 3; ++i) {
        QImage image = plix::test::markedImage(300, 200);
        image.fill(colours[i]);
        const QString path = files.filePath(u"photo-%1.png"_s.arg(i));
        image.save(path);
        urls << QUrl::fromLocalFile(path);
    }
    // Not signed in: the uploads fail, and each photo offers a retry.
    EXPECT_EQ(view->addUrls(urls), 3);
    EXPECT_FALSE(view->addUrls({QUrl::fromLocalFile(files.filePath(u"notes.txt"_s))}));
    ASSERT_TRUE(waitUntil([&] { return !view->hasUploading(); }));
    EXPECT_EQ(view->count(), 3);
    EXPECT_TRUE(view->data(view->index(0), plix::app::AttachmentTrayView::FailedRole).toBool());

    QQuickItem *tray = place(app, u"/features/attachments/AttachmentTray.qml"_s,
                             {{u"view"_s, QVariant::fromValue(view)}}, 80);
    ASSERT_TRUE(tray);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(tray->height(), 88);
    const QVariantMap voice{{u"url"_s, QString()}, {u"durationMs"_s, 42'000}, {u"transcript"_s, u"See you at six."_s}};
    QQuickItem *bubble = place(app, u"/features/attachments/VoiceBubble.qml"_s,
                               {{u"media"_s, voice}, {u"messageId"_s, u"m1"_s}, {u"mine"_s, true}}, 190);
    ASSERT_TRUE(bubble);
    EXPECT_GE(bubble->implicitWidth(), attachments.voiceBubbleWidth(42'000));
    QQuickItem *recorder = place(app, u"/features/attachments/VoiceRecorder.qml"_s, {}, 290);
    ASSERT_TRUE(recorder);

    if (const QString dir = qEnvironmentVariable("PLIX_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        waitUntil([] { return false; }, 300);
        EXPECT_TRUE(app.grab(QDir(dir).filePath(u"attachments.png"_s)));
    }
    view->remove(view->data(view->index(0), plix::app::AttachmentTrayView::ItemIdRole).toString());
    EXPECT_EQ(view->count(), 2);
}

} // namespace
