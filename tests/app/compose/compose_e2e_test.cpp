// The composer in the real window against a private local service, hosted by
// a small screen of its own (the chat screen is built elsewhere): a typed
// text shows its echo at once and is accepted; Shift+Enter starts a new line;
// a text sent while the service is down survives quitting and is delivered
// once by the next start. PLIX_SHOTS_DIR names a folder for screenshots.
#include "app/compose/ben_island_fixture.h"
#include "app/e2e/app_window.h"
#include "app/features/compose/compose_feature.h"
#include "core/env/environment_state.h"
#include "core/sending/message_sender.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickView>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdio>

using namespace Qt::StringLiterals;
using plix::app::ComposeFeature;
using plix::app::test::AppWindow;
using plix::test::waitUntil;

namespace {

// A screen with the conversation's pending rows above the composer.
const char *kTestScreen = R"(
import QtQuick
import Plix.App
Rectangle {
    id: screen
    property string conversationId
    property var rows: []
    color: Theme.background
    function refresh() { screen.rows = Compose.pending(screen.conversationId) }
    Connections {
        target: Compose
        function onPendingChanged(id) { if (id === screen.conversationId) screen.refresh() }
    }
    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: composerHost.top
        anchors.margins: 16
        spacing: 8
        Repeater {
            model: screen.rows
            Rectangle {
                id: row
                required property var modelData
                objectName: "pendingRow"
                anchors.right: parent.right
                width: Math.min(parent.width * 0.7, Math.max(body.implicitWidth, state.implicitWidth) + 24)
                height: body.implicitHeight + state.implicitHeight + 24
                radius: 14
                color: Theme.surfaceRaised
                Text {
                    id: body
                    x: 12; y: 8
                    text: row.modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.text
                    font.family: Theme.monoFont
                    font.pixelSize: 15
                }
                Loader {
                    id: state
                    x: 12
                    anchors.top: body.bottom
                    anchors.topMargin: 4
                    Component.onCompleted: setSource("features/compose/PendingActions.qml", {
                        clientMessageId: row.modelData.clientMessageId, sendState: row.modelData.state,
                        retryable: row.modelData.retryable, failureText: row.modelData.failureText })
                }
            }
        }
    }
    Loader {
        id: composerHost
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        Component.onCompleted: setSource("features/compose/Composer.qml", { conversationId: screen.conversationId })
    }
}
)";

// Hosts the composer against the service of the base fixture, which also supplies the conversation
// id and access token used here. The tests type through window key events, then compare what the
// client still holds as pending with what the service has stored.
class ComposeEndToEnd : public plix::app::test::BenIslandFixture {
protected:
    std::unique_ptr<AppWindow> open(bool signIn) { return openWindow(signIn); }

    // The test screen over the window's content, in the window's engine.
    QQuickItem *hostComposer(AppWindow &app) {
        QQuickView *view = app.window().view();
        auto *component = new QQmlComponent(view->engine(), view);
        // The page's own address serves as base, so relative names in the QML text, such as
        // features/compose/Composer.qml, resolve beside the loaded page.
        component->setData(kTestScreen, view->source());
        // The id is set before Component.onCompleted runs; the composer's Loader reads
        // conversationId there and would otherwise pass on an empty one.
        QObject *made = component->createWithInitialProperties({{u"conversationId"_s, conversation}});
        EXPECT_TRUE(made) << component->errorString().toStdString();
        auto *screen = qobject_cast<QQuickItem *>(made);
        if (!screen)
            return nullptr;
        // The QObject parent takes ownership, so the screen dies with the root item; the parent
        // item set next only places it in the scene.
        screen->setParent(view->rootObject());
        screen->setParentItem(view->rootObject());
        screen->setZ(1000);
        screen->setSize(view->rootObject()->size());
        // Rows are otherwise read only on pendingChanged, so anything pending before the screen
        // existed would stay unseen until the next change.
        QMetaObject::invokeMethod(screen, "refresh");
        // Key events reach whichever item has focus, so the field is clicked before a test types.
        QQuickItem *field = app.waitFor(u"composerField"_s);
        if (field)
            app.click(field);
        return screen;
    }

    // Asks the service over HTTP, independent of what the client believes. Reads one page of up to
    // 100 messages and keeps duplicates, which the tests count.
    QStringList stored() {
        QStringList out;
        const auto page = server.get(u"/api/im/conversations/"_s + conversation + u"/messages?limit=100"_s, token);
        for (const QJsonValue &item : page.data()["items"_L1].toArray())
            out << item["displayPayload"_L1]["text"_L1].toString();
        return out;
    }

    // Does nothing unless PLIX_SHOTS_DIR is set; the name "typed" then gives compose-typed.png in
    // that folder. A failed save fails the test but lets it go on.
    void shot(AppWindow &app, const QString &name) {
        const QString dir = qEnvironmentVariable("PLIX_SHOTS_DIR");
        if (!dir.isEmpty()) {
            EXPECT_TRUE(app.grab(dir + u"/compose-"_s + name + u".png"_s));
        }
    }

};

TEST_F(ComposeEndToEnd, TypeAndSendShowsTheEchoAtOnceAndTheServiceStoresItOnce) {
    auto app = open(true);
    // An ASSERT inside a helper returns from that helper alone, so the test must look for its
    // failure before using the window.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(hostComposer(*app));
    plix::MessageSender &sender = app->root().feature<ComposeFeature>().sender();

    app->type(u"hello ben"_s);
    QTest::keyClick(app->window().view(), Qt::Key_Return, Qt::ShiftModifier);
    app->type(u"second line"_s);
    EXPECT_TRUE(sender.pending(conversation).isEmpty()) << "Shift+Enter sends nothing";
    EXPECT_EQ(app->find(u"composerField"_s)->property("text").toString(), u"hello ben\nsecond line"_s);
    shot(*app, u"typed"_s);
    QElapsedTimer pressed;
    qint64 drawnMs = -1;
    // With the view as context the handler runs on the view's thread, even if frames are swapped
    // on a render thread; find needs that, as it walks live items. Frames before the row exists
    // leave drawnMs at -1, and the first one with it fixes the time.
    QObject::connect(app->window().view(), &QQuickWindow::frameSwapped, app->window().view(), [&] {
        if (drawnMs < 0 && app->find(u"pendingRow"_s))
            drawnMs = pressed.elapsed();
    });
    pressed.start();
    app->pressEnter();
    const qint64 handledMs = pressed.elapsed();
    // Checked without waiting: the key click is delivered before pressEnter returns, so the row
    // must have been added while the key was handled.
    ASSERT_EQ(sender.pending(conversation).size(), 1) << "the echo is there when Enter returns";
    ASSERT_TRUE(app->waitFor(u"pendingRow"_s, 2'000));
    ASSERT_TRUE(waitUntil([&] { return drawnMs >= 0; }, 2'000));
    // Measured here in the sanitizer build; the benchmark has the Release figure.
    std::printf("enter handled (echo row built) in %lld ms, first frame with the row swapped after %lld ms\n",
                handledMs, drawnMs);
    EXPECT_TRUE(app->find(u"composerField"_s)->property("text").toString().isEmpty());
    shot(*app, u"echo"_s);

    ASSERT_TRUE(waitUntil([&] { return sender.pending(conversation).isEmpty(); }, 10'000));
    // Counts equal entries instead of looking for one, so a second delivery or a text split at the
    // line break fails the test.
    EXPECT_EQ(stored().count(u"hello ben\nsecond line"_s), 1);
    shot(*app, u"accepted"_s);
}

// The inner block is the first run: leaving it destroys the window and its root, which stands for
// quitting. The sender reference ends with that root, so the second run fetches its own.
TEST_F(ComposeEndToEnd, ATextSentWhileTheServiceIsDownIsDeliveredOnceAfterARestart) {
    {
        auto app = open(true);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(hostComposer(*app));
        plix::MessageSender &sender = app->root().feature<ComposeFeature>().sender();
        server.stop();
        app->type(u"sent offline"_s);
        app->pressEnter();
        ASSERT_TRUE(waitUntil([&] {
            const auto rows = sender.pending(conversation);
            return rows.size() == 1 && rows[0].state == plix::PendingSendState::Failed;
        }, 15'000));
        ASSERT_TRUE(app->waitFor(u"pendingRetry"_s, 5'000)) << "a failure that may pass offers Retry";
        shot(*app, u"failed"_s);
        // Quitting.
    }
    ASSERT_TRUE(server.startAgain());
    // No composer is hosted in this run, so the delivery has to come from the start itself,
    // without a Retry click.
    auto app = open(false);
    ASSERT_FALSE(HasFatalFailure());
    plix::MessageSender &sender = app->root().feature<ComposeFeature>().sender();
    ASSERT_TRUE(waitUntil([&] { return stored().contains(u"sent offline"_s); }, 15'000));
    // The client may learn of the acceptance after the service stored the text, hence a second
    // wait. Counting follows once no row is pending that could still add a copy.
    EXPECT_TRUE(waitUntil([&] { return sender.pending(conversation).isEmpty(); }, 5'000));
    EXPECT_EQ(stored().count(u"sent offline"_s), 1);
}

} // namespace
