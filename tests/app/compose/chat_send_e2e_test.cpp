// Sending from the chat screen in the real window against a private local
// service: a typed text shows as the newest row at once and becomes the
// service's record in place, stored once; a text sent while the service is
// down is a failed row, survives closing the window and is delivered once by
// the next start; a photo dropped on the chat shows its progress in the tray
// and is in the timeline after sending; Reply on someone's message shows the
// bar above the composer, and the sent row carries the quote, on the service
// and on screen; a voice message's upload shows on its row, and one that
// failed is uploaded again on Retry and arrives once. PLIX_SHOTS_DIR names a
// folder for screenshots (light and dark).
#include "app/compose/ben_island_fixture.h"
#include "app/e2e/app_window.h"
#include "app/features/attachments/attachment_tray_view.h"
#include "app/features/chat/chat_feature.h"
#include "app/features/chat/chat_view.h"
#include "app/features/chat/timeline_model.h"
#include "app/features/compose/compose_center.h"
#include "app/features/compose/compose_feature.h"
#include "app/features/inbox/inbox_feature.h"
#include "app/features/inbox/inbox_view.h"
#include "app/theme/theme.h"
#include "app/attachments/image_fixtures.h"
#include "core/chat/chat_timeline.h"
#include "core/env/environment_state.h"
#include "core/inbox/conversation_list_store.h"
#include "core/sending/message_sender.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDropEvent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;
using plix::app::ChatView;
using plix::app::TimelineModel;
using plix::app::test::AppWindow;
using plix::test::waitUntil;

namespace {

class ChatSendEndToEnd : public plix::app::test::BenIslandFixture {
protected:
    std::unique_ptr<AppWindow> start(bool signIn) {
        auto app = openWindow(signIn);
        auto &inbox = app->root().feature<plix::app::InboxFeature>().view();
        EXPECT_TRUE(waitUntil([&] { return inbox.state() == plix::app::InboxView::State::Ready; }, 15'000));
        return app;
    }

    // Opens the chat from the inbox and puts the keyboard in its composer.
    ChatView *openChat(AppWindow &app) {
        app.root().feature<plix::app::InboxFeature>().view().open(conversation);
        ChatView *view = nullptr;
        const auto ready = [&] {
            view = app.root().feature<plix::app::ChatFeature>().openView(conversation);
            return view && view->phase() == u"ready"_s && app.find(u"composerField"_s) != nullptr;
        };
        EXPECT_TRUE(waitUntil(ready, 15'000));
        // The split layout adopts the window's size after a moment, which may
        // make the chat's screen again.
        QTest::qWait(400);
        EXPECT_TRUE(waitUntil(ready, 15'000));
        if (QQuickItem *field = app.waitFor(u"composerField"_s))
            app.click(field);
        return view;
    }

    // The rows showing `text` (records and unsent ones alike).
    static QList<int> rowsWithText(const TimelineModel &model, const QString &text) {
        QList<int> rows;
        for (int i = 0; i < model.rowCount(); ++i) {
            if (model.row(i).text == text)
                rows << i;
        }
        return rows;
    }

    QStringList stored() {
        QStringList out;
        const auto page = server.get(u"/api/im/conversations/"_s + conversation + u"/messages?limit=100"_s, token);
        for (const QJsonValue &item : page.data()["items"_L1].toArray())
            out << (item["messageType"_L1].toString() == u"IMAGE" ? u"[image]"_s
                                                                   : item["displayPayload"_L1]["text"_L1].toString());
        return out;
    }

    // The visible items named `objectName` whose text is `text`.
    static int visibleWithText(QQuickItem *item, const QString &objectName, const QString &text) {
        int found = item->isVisible() && item->objectName() == objectName && item->property("text").toString() == text;
        for (QQuickItem *child : item->childItems())
            found += visibleWithText(child, objectName, text);
        return found;
    }

    int storedOfType(const QString &type) {
        int count = 0;
        const auto page = server.get(u"/api/im/conversations/"_s + conversation + u"/messages?limit=100"_s, token);
        for (const QJsonValue &item : page.data()["items"_L1].toArray())
            count += item["messageType"_L1].toString() == type ? 1 : 0;
        return count;
    }

    void shots(AppWindow &app, const QString &name) {
        const QString dir = qEnvironmentVariable("PLIX_SHOTS_DIR");
        if (dir.isEmpty())
            return;
        for (const QString &appearance : {u"light"_s, u"dark"_s}) {
            app.root().theme().setAppearance(appearance);
            QTest::qWait(150);
            EXPECT_TRUE(app.grab(u"%1/chat-send-%2-%3.png"_s.arg(dir, name, appearance)));
        }
        app.root().theme().setAppearance(u"light"_s);
    }

};

TEST_F(ChatSendEndToEnd, EnterShowsTheEchoAsTheNewestRowWhichBecomesTheStoredRecordOnce) {
    auto app = start(true);
    ASSERT_FALSE(HasFatalFailure());
    ChatView *view = openChat(*app);
    ASSERT_TRUE(view);
    const TimelineModel &model = view->timelineModel();

    app->type(u"ahoy ben"_s);
    QTest::keyClick(app->window().view(), Qt::Key_Return, Qt::ShiftModifier);
    app->type(u"from the chat"_s);
    const QString text = u"ahoy ben\nfrom the chat"_s;
    EXPECT_TRUE(rowsWithText(model, text).isEmpty()) << "Shift+Enter sends nothing";
    QElapsedTimer pressed;
    qint64 drawnMs = -1;
    QObject::connect(app->window().view(), &QQuickWindow::frameSwapped, app->window().view(), [&] {
        if (drawnMs < 0 && model.rowCount() > 0 && model.row(0).text == text)
            drawnMs = pressed.elapsed();
    });
    pressed.start();
    app->pressEnter();
    ASSERT_EQ(rowsWithText(model, text), QList<int>{0}) << "the echo is the newest row when Enter returns";
    EXPECT_EQ(model.row(0).sendState, u"sending"_s);
    EXPECT_TRUE(model.row(0).mine);
    EXPECT_TRUE(app->find(u"composerField"_s)->property("text").toString().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return drawnMs >= 0; }, 2'000));
    std::printf("enter to the first frame with the echo row: %lld ms\n", drawnMs);
    shots(*app, u"pending"_s);

    // Accepted: the same row shows the service's record, and only it.
    bool echoRowRemoved = false;
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, app->window().view(),
                     [&](const QModelIndex &, int first) { echoRowRemoved = echoRowRemoved || first == 0; });
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() > 0 && !model.row(0).messageId.isEmpty(); }, 10'000));
    EXPECT_EQ(rowsWithText(model, text), QList<int>{0});
    EXPECT_FALSE(echoRowRemoved) << "the echo's row changes in place";
    EXPECT_TRUE(model.row(0).sendState.isEmpty());
    EXPECT_TRUE(app->root().feature<plix::app::ComposeFeature>().sender().pending(conversation).isEmpty());
    EXPECT_EQ(stored().count(text), 1);
    // A later sync brings the same record again: still one row.
    view->timeline().resync();
    QTest::qWait(500);
    EXPECT_EQ(rowsWithText(model, text).size(), 1);
}

TEST_F(ChatSendEndToEnd, ATextSentWhileTheServiceIsDownIsAFailedRowAndIsDeliveredOnceAfterARestart) {
    {
        auto app = start(true);
        ASSERT_FALSE(HasFatalFailure());
        ChatView *view = openChat(*app);
        ASSERT_TRUE(view);
        const TimelineModel &model = view->timelineModel();
        server.stop();
        app->type(u"sent while down"_s);
        app->pressEnter();
        ASSERT_TRUE(waitUntil([&] {
            const QList<int> rows = rowsWithText(model, u"sent while down"_s);
            return rows.size() == 1 && model.row(rows[0]).sendState == u"failed"_s;
        }, 15'000));
        const int row = rowsWithText(model, u"sent while down"_s).first();
        EXPECT_TRUE(model.row(row).retryable) << "a failure that may pass offers Retry";
        ASSERT_TRUE(app->waitFor(u"retryButton"_s, 5'000));
        shots(*app, u"failed"_s);
        // The window closes with the send unaccepted.
    }
    ASSERT_TRUE(server.startAgain());
    auto app = start(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return stored().contains(u"sent while down"_s); }, 15'000));
    ChatView *view = openChat(*app);
    ASSERT_TRUE(view);
    const TimelineModel &model = view->timelineModel();
    ASSERT_TRUE(waitUntil([&] {
        const QList<int> rows = rowsWithText(model, u"sent while down"_s);
        return rows.size() == 1 && model.row(rows[0]).sendState.isEmpty();
    }, 10'000));
    EXPECT_EQ(stored().count(u"sent while down"_s), 1);
}

TEST_F(ChatSendEndToEnd, APhotoDroppedOnTheChatShowsItsProgressAndIsInTheTimelineAfterSending) {
    auto app = start(true);
    ASSERT_FALSE(HasFatalFailure());
    ChatView *view = openChat(*app);
    ASSERT_TRUE(view);
    const TimelineModel &model = view->timelineModel();
    // The storage holds each answer a while, so the progress can be seen.
    ASSERT_EQ(server.dev("POST", u"/__dev/uploads"_s, QJsonObject{{u"storage"_s, u"slow"_s}, {u"slowMs"_s, 1500}})
                  .httpStatus,
              200);
    QTemporaryDir files;
    const QString path = files.filePath(u"harbour.png"_s);
    QImage image = plix::test::markedImage(300, 200);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(plix::test::encodeImage(image, "PNG"));
    }

    // Dropped on the middle of the chat, as a file manager would.
    QQuickView *window = app->window().view();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPointF at(window->width() * 0.75, window->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);

    QQuickItem *trayItem = app->waitFor(u"attachmentTray"_s);
    ASSERT_TRUE(trayItem);
    auto *tray = trayItem->property("view").value<plix::app::AttachmentTrayView *>();
    ASSERT_TRUE(tray);
    ASSERT_EQ(tray->count(), 1);
    const auto progress = [tray] {
        return tray->data(tray->index(0), plix::app::AttachmentTrayView::ProgressRole).toDouble();
    };
    ASSERT_TRUE(waitUntil([&] { return progress() > 0.3; }, 10'000));
    EXPECT_TRUE(tray->hasUploading());
    shots(*app, u"tray"_s);

    // Sent while it still uploads: it leaves once it is in storage, and a
    // second press meanwhile sends nothing more.
    app->pressEnter();
    EXPECT_TRUE(app->root().feature<plix::app::ComposeFeature>().center().sendWithAttachments(conversation, {}, tray)
                    .isEmpty());
    ASSERT_TRUE(waitUntil([&] {
        return model.rowCount() > 0 && model.row(0).kind == u"image"_s && !model.row(0).messageId.isEmpty();
    }, 15'000));
    EXPECT_EQ(tray->count(), 0);
    EXPECT_EQ(model.row(0).media.value(u"width"_s).toInt(), 300);
    EXPECT_EQ(stored().count(u"[image]"_s), 1);
    // The service processes it: the row's picture becomes ready.
    EXPECT_TRUE(waitUntil([&] {
        return model.rowCount() > 0 && model.row(0).media.value(u"state"_s).toString() == u"ready"_s
            && !model.row(0).media.value(u"url"_s).toString().isEmpty();
    }, 10'000));
    shots(*app, u"photo-sent"_s);
}

// A stand-in recording (the voice path hands the file on unread).
QString voiceFile(const QTemporaryDir &dir) {
    const QString path = dir.filePath(u"voice.m4a"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, 'v')) != 4096)
        return {};
    return path;
}

// The newest voice message's row, or -1.
int voiceRow(const TimelineModel &model) {
    for (int i = 0; i < model.rowCount(); ++i) {
        if (model.row(i).kind == u"voice"_s)
            return i;
    }
    return -1;
}

// Waits until there is a voice row and `holds` is true of it.
bool waitForVoiceRow(const TimelineModel &model, const std::function<bool(const plix::app::TimelineRow &)> &holds,
                     int timeoutMs) {
    return waitUntil([&] {
        const int row = voiceRow(model);
        return row >= 0 && holds(model.row(row));
    }, timeoutMs);
}

std::function<bool(const plix::app::TimelineRow &)> inState(const QString &state) {
    return [state](const plix::app::TimelineRow &row) { return row.sendState == state; };
}

// The voice message is on the service and its row shows it sent.
bool isSent(const plix::app::TimelineRow &row) {
    return !row.messageId.isEmpty() && row.sendState.isEmpty();
}

TEST_F(ChatSendEndToEnd, AVoiceMessageWhoseUploadFailedIsUploadedAgainOnRetryAndArrivesOnce) {
    auto app = start(true);
    ASSERT_FALSE(HasFatalFailure());
    ChatView *view = openChat(*app);
    ASSERT_TRUE(view);
    const TimelineModel &model = view->timelineModel();
    ASSERT_EQ(server.dev("POST", u"/__dev/uploads"_s, QJsonObject{{u"storage"_s, u"403"_s}}).httpStatus, 200);
    QTemporaryDir files;
    const QString path = voiceFile(files);
    ASSERT_FALSE(path.isEmpty());
    app->root().feature<plix::app::ComposeFeature>().center().sendVoice(conversation, path, 2400);
    ASSERT_TRUE(waitForVoiceRow(model, inState(u"failed"_s), 15'000));
    EXPECT_TRUE(model.row(voiceRow(model)).retryable);
    EXPECT_EQ(storedOfType(u"VOICE"_s), 0);

    // The storage is back; the user's retry uploads the kept file again under the same id.
    ASSERT_EQ(server.dev("POST", u"/__dev/uploads"_s, QJsonObject{{u"storage"_s, u"ok"_s}}).httpStatus, 200);
    QQuickItem *retry = app->waitFor(u"retryButton"_s, 5'000);
    ASSERT_TRUE(retry);
    app->click(retry);
    ASSERT_TRUE(waitForVoiceRow(model, isSent, 15'000));
    EXPECT_EQ(storedOfType(u"VOICE"_s), 1);
    EXPECT_TRUE(app->root().feature<plix::app::ComposeFeature>().sender().pending(conversation).isEmpty());
    QTest::qWait(1'500); // past the first automatic resend: nothing leaves twice
    EXPECT_EQ(storedOfType(u"VOICE"_s), 1);
}

TEST_F(ChatSendEndToEnd, AVoiceMessageTheServiceRefusedIsUploadedAgainOnRetry) {
    auto app = start(true);
    ASSERT_FALSE(HasFatalFailure());
    ChatView *view = openChat(*app);
    ASSERT_TRUE(view);
    const TimelineModel &model = view->timelineModel();
    ASSERT_EQ(server.dev("POST", u"/__dev/faults"_s,
                         QJsonObject{{u"pathPrefix"_s, u"/api/im/messages/send"_s}, {u"method"_s, u"POST"_s},
                                     {u"httpStatus"_s, 400}, {u"code"_s, 40000}, {u"times"_s, 1}})
                  .httpStatus,
              200);
    QTemporaryDir files;
    const QString path = voiceFile(files);
    ASSERT_FALSE(path.isEmpty());
    app->root().feature<plix::app::ComposeFeature>().center().sendVoice(conversation, path, 2400);
    ASSERT_TRUE(waitForVoiceRow(model, inState(u"failed"_s), 15'000));
    // Held a while, so the second upload shows on the row.
    ASSERT_EQ(server.dev("POST", u"/__dev/uploads"_s, QJsonObject{{u"storage"_s, u"slow"_s}, {u"slowMs"_s, 1500}})
                  .httpStatus,
              200);
    QQuickItem *retry = app->waitFor(u"retryButton"_s, 5'000);
    ASSERT_TRUE(retry);
    app->click(retry);
    ASSERT_TRUE(waitForVoiceRow(model, inState(u"uploading"_s), 5'000)) << "the refused reference is not sent again";
    ASSERT_TRUE(waitForVoiceRow(model, isSent, 15'000));
    EXPECT_EQ(storedOfType(u"VOICE"_s), 1);
}

TEST_F(ChatSendEndToEnd, AStalledVoiceUploadShowsTheUploadingStateWithCancelThenTheMessage) {
    auto app = start(true);
    ASSERT_FALSE(HasFatalFailure());
    ChatView *view = openChat(*app);
    ASSERT_TRUE(view);
    const TimelineModel &model = view->timelineModel();
    ASSERT_EQ(server.dev("POST", u"/__dev/uploads"_s, QJsonObject{{u"storage"_s, u"slow"_s}, {u"slowMs"_s, 3000}})
                  .httpStatus,
              200);
    QTemporaryDir files;
    const QString path = voiceFile(files);
    ASSERT_FALSE(path.isEmpty());
    app->root().feature<plix::app::ComposeFeature>().center().sendVoice(conversation, path, 2400);
    ASSERT_TRUE(waitForVoiceRow(model, inState(u"uploading"_s), 10'000));
    QQuickItem *progress = app->waitFor(u"uploadText"_s, 5'000);
    ASSERT_TRUE(progress);
    EXPECT_TRUE(waitUntil([&] { return progress->isVisible(); }, 5'000));
    QQuickItem *cancel = app->waitFor(u"cancelUploadButton"_s, 5'000);
    ASSERT_TRUE(cancel);
    EXPECT_TRUE(cancel->isVisible());
    shots(*app, u"voice-uploading"_s);
    // Then sending, then the message itself.
    ASSERT_TRUE(waitForVoiceRow(model, isSent, 15'000));
    EXPECT_EQ(storedOfType(u"VOICE"_s), 1);
}

} // namespace

namespace {

TEST_F(ChatSendEndToEnd, AStickerPickedFromTheComposersPanelIsSentAndStoredOnce) {
    auto app = start(true);
    ASSERT_FALSE(HasFatalFailure());
    ChatView *view = openChat(*app);
    ASSERT_TRUE(view);
    const TimelineModel &model = view->timelineModel();
    app->click(app->waitFor(u"stickerButton"_s));
    ASSERT_TRUE(app->waitFor(u"stickerPanel"_s));
    QQuickItem *sticker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The grid's cells are items of its content, not its children.
        QList<QQuickItem *> items{app->find(u"stickerGrid"_s)};
        while (!items.isEmpty() && !sticker) {
            QQuickItem *item = items.takeFirst();
            if (!item)
                continue;
            if (item->objectName().startsWith(u"sticker."_s) && item->isVisible() && item->width() > 0)
                sticker = item;
            items << item->childItems();
        }
        return sticker != nullptr;
    }, 10'000));
    shots(*app, u"stickers"_s);
    app->click(sticker);
    EXPECT_FALSE(app->find(u"stickerPanel"_s)) << "the panel closes once a sticker is sent";
    ASSERT_TRUE(waitUntil([&] {
        return model.rowCount() > 0 && model.row(0).kind == u"sticker"_s && !model.row(0).messageId.isEmpty();
    }, 10'000));
    const auto page = server.get(u"/api/im/conversations/"_s + conversation + u"/messages?limit=20"_s, token);
    int stickers = 0;
    for (const QJsonValue &item : page.data()["items"_L1].toArray())
        stickers += item["messageType"_L1].toString() == u"STICKER" ? 1 : 0;
    EXPECT_EQ(stickers, 1);
}

TEST_F(ChatSendEndToEnd, ReplyShowsTheBarAndTheSentRowCarriesTheQuoteOnTheServiceAndOnScreen) {
    auto app = start(true);
    ASSERT_FALSE(HasFatalFailure());
    ChatView *view = openChat(*app);
    ASSERT_TRUE(view);
    const TimelineModel &model = view->timelineModel();
    // Ben's newest text.
    int quoted = -1;
    for (int i = 0; i < model.rowCount() && quoted < 0; ++i) {
        const auto &row = model.row(i);
        if (!row.mine && row.bodyKind == u"text"_s && !row.messageId.isEmpty() && !row.text.isEmpty())
            quoted = i;
    }
    ASSERT_GE(quoted, 0);
    const QString quotedId = model.row(quoted).messageId;
    const QString preview = model.row(quoted).text.simplified();
    QQuickItem *screen = app->find(u"chatScreen"_s);
    ASSERT_TRUE(screen);
    // From the menu by the keyboard: Copy first, then Reply.
    const auto chooseReply = [&] {
        QMetaObject::invokeMethod(screen, "openMenu", Q_ARG(QVariant, quotedId), Q_ARG(QVariant, QPointF(200, 200)));
        if (!app->waitFor(u"menu.reply"_s, 5'000))
            return false;
        QTest::keyClick(app->window().view(), Qt::Key_Down);
        QTest::keyClick(app->window().view(), Qt::Key_Return);
        return app->waitFor(u"replyBar"_s, 5'000) != nullptr;
    };
    const auto barShown = [&] { return app->find(u"replyBar"_s) && app->find(u"replyBar"_s)->isVisible(); };

    // The message menu offers Reply; choosing it shows the bar and puts the
    // keyboard in the composer with the sender's mention in front.
    ASSERT_TRUE(chooseReply());
    QQuickItem *field = app->find(u"composerField"_s);
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasActiveFocus());
    const QString mention = field->property("text").toString();
    EXPECT_TRUE(mention.startsWith(u"@"_s) && mention.endsWith(u" "_s)) << mention.toStdString();
    EXPECT_EQ(app->find(u"replyBarPreview"_s)->property("text").toString(), preview);
    shots(*app, u"reply"_s);

    // Escape drops the reply and its mention; Reply again, type, Enter.
    QTest::keyClick(app->window().view(), Qt::Key_Escape);
    EXPECT_FALSE(barShown());
    EXPECT_TRUE(field->property("text").toString().isEmpty());
    ASSERT_TRUE(chooseReply());
    app->type(u"sounds good"_s);
    const QString text = mention + u"sounds good"_s;
    app->pressEnter();
    ASSERT_EQ(rowsWithText(model, text), QList<int>{0});
    EXPECT_EQ(model.row(0).quote.toMap().value(u"text"_s).toString(), preview) << "the echo shows the quote at once";
    EXPECT_FALSE(barShown()) << "a send clears the reply";

    ASSERT_TRUE(waitUntil([&] { return model.rowCount() > 0 && !model.row(0).messageId.isEmpty(); }, 10'000));
    const QString sentId = model.row(0).messageId;
    EXPECT_EQ(model.row(0).quote.toMap().value(u"text"_s).toString(), preview);
    EXPECT_TRUE(waitUntil([&] {
        return visibleWithText(app->window().view()->contentItem(), u"quoteText"_s, preview) > 0;
    }, 5'000)) << "the row draws its quote";
    shots(*app, u"reply-sent"_s);
    QJsonObject record;
    const auto page = server.get(u"/api/im/conversations/"_s + conversation + u"/messages?limit=100"_s, token);
    for (const QJsonValue &item : page.data()["items"_L1].toArray()) {
        if (item["messageId"_L1].toString() == sentId)
            record = item.toObject();
    }
    EXPECT_EQ(record["quotedMessageId"_L1].toString(), quotedId);
    EXPECT_EQ(record["quotedMessage"_L1]["quoteState"_L1].toString(), u"AVAILABLE"_s);
}


} // namespace
