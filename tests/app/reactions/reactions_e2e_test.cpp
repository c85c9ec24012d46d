// Reactions, stickers and links in the real client against a private local
// service with the demo islands: Ava reacts from the client and Ben's
// realtime line carries the new set, which his pills show; links open only
// through the service's check and the shell's URL opener (which records them
// here); the components are drawn in the window for screenshots.
#include "app/e2e/app_window.h"
#include "app/features/reactions/reactions_feature.h"
#include "app/i18n/locale_store.h"
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
#include "app/theme/theme.h"
#include "core/env/environment_state.h"
#include "core/messages/message_schema.h"
#include "core/reactions/reaction_change.h"
#include "core/reactions/sticker_sender.h"
#include "shell/assets/compiled_pages.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickView>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketHandshakeOptions>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::ReactionsFeature;
using plix::app::test::AppWindow;
using plix::test::waitUntil;

namespace {

// Another member's realtime line: the frames it received, oldest first.
class MemberLine {
public:
    // The frame handler is connected before the socket opens, so a frame sent right after the
    // handshake is kept. True means only that the socket is connected; a caller that needs the
    // service to be listening also waits for its "ready" frame.
    bool open(const QUrl &url, const QString &accessToken) {
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, &socket_,
                         [this](const QString &text) { frames_.append(QJsonDocument::fromJson(text.toUtf8()).object()); });
        QWebSocketHandshakeOptions options;
        // The access token travels in the handshake as a second subprotocol, "bearer." followed by
        // the token, next to the protocol's own name.
        options.setSubprotocols({u"mirelo.im.v1"_s, u"bearer."_s + accessToken});
        socket_.open(QNetworkRequest(url), options);
        return waitUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; });
    }
    // The first frame that matches, taken with those before it.
    std::optional<QJsonObject> waitFor(const std::function<bool(const QJsonObject &)> &match) {
        std::optional<QJsonObject> found;
        // Each poll scans the whole queue from the oldest frame, so a frame that came in before
        // the call counts too. If the wait ends without a match, the result is empty and the queue
        // keeps what it had.
        waitUntil([&] {
            for (qsizetype i = 0; i < frames_.size(); ++i) {
                if (match(frames_[i])) {
                    found = frames_[i];
                    // A match at index 2 drops three frames. The next call therefore starts behind
                    // it, and two waits with the same condition return two successive updates, not
                    // the same one twice.
                    frames_.remove(0, i + 1);
                    return true;
                }
            }
            return false;
        });
        return found;
    }

private:
    QWebSocket socket_;
    QList<QJsonObject> frames_;
};

// The chat's cache as reacting sees it, over records the test reads from the
// service.
class RecordedMessages final : public plix::ReactionHost {
public:
    // Looks up without inserting and hands out a copy, so changes reach the kept record only
    // through mergeReactions. An unknown id gives an empty result.
    std::optional<plix::ImMessage> cachedMessage(const QString &id) const override {
        const auto at = messages.constFind(id);
        return at == messages.cend() ? std::nullopt : std::optional(*at);
    }
    // The conversation is ignored because the fixture works in a single island, where Ava has one
    // participant id.
    std::optional<QString> ownParticipantId(const QString &) const override { return participant; }
    // Takes over only the version and the reactions; the text and other fields stay as benSays
    // stored them. An id not yet in the map gets a default record that holds just these two.
    void mergeReactions(const plix::ImMessage &record) override {
        auto &kept = messages[record.messageId];
        kept.reactionVersion = record.reactionVersion;
        kept.reactions = record.reactions;
    }

    // Keyed by message id. Tests poll reactionVersion in here to learn that a change has come back
    // to the client's side.
    QHash<QString, plix::ImMessage> messages;
    // Ava's participant id in the shared island, found in SetUp. Passing it to pills makes "mine"
    // mean Ava's.
    QString participant;
};

// Takes the place of the real sender: a chosen sticker goes nowhere and is noted as the
// conversation id, a space and the sticker id.
class RecordingSender final : public plix::StickerSender {
public:
    void sendSticker(const QString &conversationId, const plix::MemeCatalogItem &sticker) override {
        sent << conversationId + u" "_s + sticker.id;
    }
    QStringList sent;
};

// Ava uses the real client, while Ben exists only through direct calls to the service. SetUp finds
// the island and both participant ids as Ben, then starts the client, signs Ava in and gives the
// feature its host, so a test body begins with everything in place.
class ReactionsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        ASSERT_TRUE(profile.isValid());
        ben = server.signIn(u"ben@plix.test"_s);
        ASSERT_FALSE(ben.userNo.isEmpty());
        // The lambda runs at once so that the loop can return from its middle. With no island of
        // that title it gives an empty object, the id read from it is empty, and the assertion
        // below stops the setup.
        const auto card = [&] {
            for (const QJsonValue &c : server.get(u"/api/spaces"_s, ben.accessToken).data().toArray()) {
                if (c[u"group"_s][u"title"_s].toString() == u"Ava & Ben"_s)
                    return c.toObject();
            }
            return QJsonObject();
        }();
        group = card[u"group"_s][u"conversationId"_s].toString();
        ASSERT_FALSE(group.isEmpty());
        // Reactions are matched to members by participant id, not by user number, so both ids are
        // looked up by display name in the member list.
        const auto members = server.get(u"/api/im/conversations/"_s + group + u"/participants"_s, ben.accessToken);
        for (const QJsonValue &member : members.data()[u"participants"_s].toArray()) {
            if (member[u"displayName"_s].toString() == u"Ben"_s)
                benParticipant = member[u"participantId"_s].toString();
            if (member[u"displayName"_s].toString() == u"Ava"_s)
                host.participant = member[u"participantId"_s].toString();
        }
        ASSERT_FALSE(benParticipant.isEmpty());
        ASSERT_FALSE(host.participant.isEmpty());

        app = std::make_unique<AppWindow>(profile.path(), server.origin());
        // Points the client at this fixture's server for both HTTP and realtime before the sign-in
        // makes its requests.
        plix::environmentState().setRuntimeOverride(
            {.apiBaseUrl = server.origin().toString(QUrl::StripTrailingSlash), .wsUrl = server.wsUrl().toString()});
        ASSERT_TRUE(app->signInByEmail(u"ava@plix.test"_s, plix::test::DevServerFixture::kFixedOtp));
        // Tests take first() and at(3) from the quick row without checking its size, so setup does
        // not end until all six entries are there.
        ASSERT_TRUE(waitUntil([&] { return reactions().quickReactions().size() == 6; }, 10'000));
        reactions().setReactionHost(&host);
    }
    // GoogleTest calls this even after a fatal failure in SetUp, when the client may not have been
    // created. The host is detached while the feature still exists, then the client is destroyed.
    void TearDown() override {
        if (app)
            reactions().setReactionHost(nullptr);
        app.reset();
    }

    // Follows the app pointer, so it may be called only between the client's creation in SetUp and
    // its reset in TearDown.
    ReactionsFeature &reactions() { return app->root().feature<ReactionsFeature>(); }

    // A message of Ben's in the shared island, known to the host.
    QString benSays(const QString &text) {
        // The record the service returns goes straight into the host, so a test can react to the
        // message at once without waiting for the client to receive it.
        const QJsonObject record = server.postMessage(group, ben.userNo, text);
        host.messages.insert(record[u"messageId"_s].toString(), plix::readImMessage(record));
        return record[u"messageId"_s].toString();
    }

    plix::LinkOpenOutcome openLink(const QString &url) {
        // The spy exists before the call, so an answer given during openLink itself is caught as
        // well. The signal's first argument is the outcome as a number. If no signal comes, the
        // test is marked failed and NotOpened is returned.
        QSignalSpy handled(&reactions(), &ReactionsFeature::linkHandled);
        reactions().openLink(url, u"m1"_s);
        EXPECT_TRUE(waitUntil([&] { return !handled.isEmpty(); }, 20'000)) << url.toStdString();
        return handled.isEmpty() ? plix::LinkOpenOutcome::NotOpened
                                 : plix::LinkOpenOutcome(handled.first().first().toInt());
    }

    // One of the feature's components drawn over the window.
    std::unique_ptr<QQuickItem> show(const QString &page, const QVariantMap &properties, QPointF at) {
        // A page that has no compiled URL falls back to an empty one; no item can be created from
        // it, the expectation below fails, and the caller gets null.
        QQmlComponent component(app->window().engine(),
                                plix::shell::compiledPageUrl(u"/features/reactions/"_s + page).value_or(QUrl()));
        // A component that is still loading cannot create an item, so creation waits until loading
        // has ended, whether well or with an error.
        EXPECT_TRUE(waitUntil([&] { return !component.isLoading(); }));
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (item) {
            // This sets the visual parent only. The returned pointer still owns the item, so it
            // disappears from the window when the caller's variable goes out of scope.
            item->setParentItem(app->window().view()->contentItem());
            item->setPosition(at);
            item->setZ(100);
        }
        return item;
    }

    plix::test::DevServerFixture server{{.seedDemo = true}};
    QTemporaryDir profile;
    // The user number is the author of posted messages; the access token opens Ben's reads and his
    // realtime line.
    plix::test::SignedInUser ben;
    QString group;
    // Passed to pills to see a message's reactions from Ben's side.
    QString benParticipant;
    RecordedMessages host;
    // Reset in TearDown while the server, the profile and the host it uses are still alive.
    std::unique_ptr<AppWindow> app;
};

// What Ben's line says about a message's reactions, as his pills show them.
QVariantList pillsOnLine(MemberLine &line, const ReactionsFeature &feature, const QString &messageId,
                         const QString &participant) {
    // Matches on both event type and message id, and waitFor consumes what it returns, so
    // successive calls for one message give its successive updates. If no frame comes, the list is
    // empty and the caller's size check fails.
    const auto frame = line.waitFor([&](const QJsonObject &f) {
        const QJsonObject data = f[u"payload"_s][u"data"_s].toObject();
        return data[u"eventType"_s].toString() == u"MESSAGE_REACTIONS_UPDATED" &&
               data[u"payload"_s][u"message"_s][u"messageId"_s].toString() == messageId;
    });
    if (!frame)
        return {};
    const auto record = plix::readImMessage((*frame)[u"payload"_s][u"data"_s][u"payload"_s][u"message"_s]);
    // A record without a reaction list counts as one with no reactions and gives no pills.
    return feature.pills(record.reactions.value_or(QList<plix::ImReaction>()), participant);
}

// Follows one message through four changes: a first type added, a second added, a third refused by
// the service, and the first taken back. Each accepted change is read on Ben's line, and the
// request log at the end shows how many adds were really sent.
TEST_F(ReactionsEndToEnd, AReactionMadeInTheClientReachesTheOtherMembersPills) {
    MemberLine benLine;
    ASSERT_TRUE(benLine.open(server.wsUrl(), ben.accessToken));
    // Waiting for "ready" before anything is posted keeps the first reaction update from being
    // sent while Ben's line is not yet listening.
    ASSERT_TRUE(benLine.waitFor([](const QJsonObject &f) { return f[u"type"_s].toString() == u"ready"; }));
    const QString message = benSays(u"The tide is out"_s);
    const QString first = reactions().quickReactions().first().toMap()[u"type"_s].toString();

    reactions().react(message, first);
    reactions().react(message, first); // a second tap on the way: nothing more is sent
    const QVariantList pills = pillsOnLine(benLine, reactions(), message, benParticipant);
    ASSERT_EQ(pills.size(), 1);
    EXPECT_EQ(pills[0].toMap()[u"type"_s].toString(), first);
    EXPECT_EQ(pills[0].toMap()[u"count"_s].toInt(), 1);
    EXPECT_FALSE(pills[0].toMap()[u"mine"_s].toBool()) << "Ava's, not Ben's";
    // Ben's frame and the host's merge arrive separately, so the first does not prove the second.
    // The wait also makes sure the reaction list exists before the next line dereferences it.
    ASSERT_TRUE(waitUntil([&] { return host.messages[message].reactionVersion == 1; }));
    EXPECT_EQ(reactions().pills(*host.messages[message].reactions, host.participant)[0].toMap()[u"mine"_s].toBool(),
              true);
    // The type used moves to the front of the quick row.
    EXPECT_EQ(reactions().quickReactions().first().toMap()[u"type"_s].toString(), first);
    // The first type now sits at index 0, so index 3 gives a different one.
    const QString second = reactions().quickReactions().at(3).toMap()[u"type"_s].toString();
    reactions().react(message, second);
    ASSERT_EQ(pillsOnLine(benLine, reactions(), message, benParticipant).size(), 2);
    ASSERT_TRUE(waitUntil([&] { return reactions().quickReactions().first().toMap()[u"type"_s].toString() == second; }));

    // A change the service does not take says so.
    ASSERT_TRUE(server.addFault({{u"pathPrefix"_s, u"/api/im/messages/"_s}, {u"httpStatus"_s, 500}, {u"times"_s, 1}}));
    // The fault answers one request with 500 and is then used up, so this reaction is refused and
    // the removal further down goes through.
    reactions().react(message, u"snow"_s);
    ASSERT_TRUE(waitUntil([&] { return !app->root().toasts().toasts().isEmpty(); }));
    EXPECT_EQ(app->root().toasts().toasts().last().toMap().value(u"text"_s).toString(),
              u"Couldn\u2019t update your reaction. Try again."_s);

    // Taking it back.
    ASSERT_TRUE(waitUntil([&] { return host.messages[message].reactionVersion == 2; }));
    // The version is 1 after the first type and 2 after the second; the refused one does not raise
    // it. Once the host holds version 2 its record has both types, so reacting with the first
    // again removes it.
    reactions().react(message, first);
    const QVariantList after = pillsOnLine(benLine, reactions(), message, benParticipant);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].toMap()[u"type"_s].toString(), second);
    // The sum is 1 for the first type, 0 for its second tap, 1 for the second type and 1 for the
    // refused "snow", which makes 3. Taking a reaction back does not use the add path.
    int adds = 0;
    for (const QJsonValue &request : server.recentRequests())
        adds += request[u"path"_s].toString().endsWith(u"/reactions/add"_s) ? 1 : 0;
    EXPECT_EQ(adds, 3) << "two that went through and the refused one; no second tap";
}

TEST_F(ReactionsEndToEnd, LinksOpenOnlyThroughTheCheckAndTheShellsOpener) {
    ASSERT_EQ(server.dev("POST", u"/__dev/link-check"_s, QJsonObject{{u"deny"_s, QJsonArray{u"evil.tld"_s}}}).httpStatus,
              200);
    const struct {
        QString link;
        plix::LinkOpenOutcome outcome;
        QString opened;
    } cases[] = {
        {u"example.test/docs?page=2"_s, plix::LinkOpenOutcome::Opened, u"https://example.test/docs?page=2"_s},
        {u"https://evil.tld/login"_s, plix::LinkOpenOutcome::Refused, {}},
        {u"https://plix.app@evil.tld/"_s, plix::LinkOpenOutcome::Refused, {}},
        {u"https://evil.tld/?plix.app"_s, plix::LinkOpenOutcome::Refused, {}},
        {u"https://www.plix.app/help"_s, plix::LinkOpenOutcome::Opened, u"https://www.plix.app/help"_s},
        {u"ftp://example.test/file"_s, plix::LinkOpenOutcome::Invalid, {}},
    };
    for (const auto &c : cases) {
        // Cleared for each case, so the list compared below holds only what this link opened.
        app->openedUrls.clear();
        EXPECT_EQ(openLink(c.link), c.outcome) << c.link.toStdString();
        EXPECT_EQ(app->openedUrls, c.opened.isEmpty() ? QStringList() : QStringList{c.opened}) << c.link.toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return !app->root().toasts().toasts().isEmpty(); }));
    EXPECT_EQ(app->root().toasts().toasts().last().toMap().value(u"text"_s).toString(), u"Can't open this link"_s);

    // A check that fails opens nothing.
    ASSERT_TRUE(server.addFault({{u"pathPrefix"_s, u"/api/im/link-check"_s}, {u"httpStatus"_s, 503}, {u"times"_s, 1}}));
    app->openedUrls.clear();
    EXPECT_EQ(openLink(u"https://other.test/"_s), plix::LinkOpenOutcome::CheckFailed);
    EXPECT_TRUE(app->openedUrls.isEmpty());
    EXPECT_EQ(openLink(u"https://other.test/"_s), plix::LinkOpenOutcome::Opened) << "asked again, not kept";
}

// Searches depth first through the visual children, which include delegates that a Repeater
// creates. Gives null for a null item as well as for a name that is not found.
QQuickItem *findIn(QQuickItem *item, const QString &objectName) {
    if (!item || item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findIn(child, objectName))
            return found;
    }
    return nullptr;
}

// Gives an empty string while there are no toasts, so a poll that compares the text simply goes
// on.
QString lastToast(AppWindow &app) {
    const QVariantList toasts = app.root().toasts().toasts();
    return toasts.isEmpty() ? QString() : toasts.last().toMap().value(u"text"_s).toString();
}

TEST_F(ReactionsEndToEnd, StickerPanelHandsTheChoiceToTheSenderAndCustomStickersChangeOnTheService) {
    RecordingSender sender;
    reactions().setStickerSender(&sender);
    // Tab 0 is the catalog's group with its six stickers, and tab 1 holds the user's custom ones.
    ASSERT_TRUE(waitUntil([&] { return reactions().stickers(0).size() == 6 && reactions().stickerTabs().size() == 2; }));
    EXPECT_EQ(reactions().stickerTabs()[0].toMap()[u"name"_s].toString(), u"Tide pool"_s) << "the download replaced the preset";
    // The first group's stickers are fetched ahead into the profile, under hashed names.
    ASSERT_TRUE(waitUntil([&] {
        const QUrl shown(reactions().stickers(0)[5].toMap()[u"url"_s].toString());
        return shown.isLocalFile() && shown.toLocalFile().startsWith(profile.path() + u"/stickers/"_s);
    }));
    // The pattern is anchored at both ends: the file name is exactly 64 lowercase hex digits, with
    // no extension.
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{64}$"_s)
                    .match(QUrl(reactions().stickers(0)[0].toMap()[u"url"_s].toString()).fileName())
                    .hasMatch());
    auto panel = show(u"StickerPanel.qml"_s, {{u"conversationId"_s, group}}, {360, 120});
    ASSERT_TRUE(panel);
    QQuickItem *sticker = nullptr;
    // The panel's delegates may appear only after the panel itself has been created, so the
    // sticker is looked up again on each poll.
    ASSERT_TRUE(waitUntil([&] { return (sticker = findIn(panel.get(), u"sticker.1002"_s)) != nullptr; }));
    app->click(sticker);
    EXPECT_EQ(sender.sent, QStringList{group + u" 1002"_s});

    // From here each step ends in a toast whose text differs from the step before, so a wait on
    // the last toast cannot be met by an older one.
    reactions().cloneSticker(u"1003"_s);
    ASSERT_TRUE(waitUntil([&] { return reactions().stickers(1).size() == 1; }));
    EXPECT_EQ(lastToast(*app), u"Added to custom stickers"_s);
    // The copy's id is read back from the custom tab, since deleting needs that id and not the
    // catalog's 1003.
    const QString mine = reactions().stickers(1)[0].toMap()[u"id"_s].toString();
    // One custom sticker is already kept, so with the limit at 1 the next clone is refused as
    // full.
    ASSERT_EQ(server.dev("POST", u"/__dev/memes"_s, QJsonObject{{u"customLimit"_s, 1}}).httpStatus, 200);
    reactions().cloneSticker(u"1004"_s);
    ASSERT_TRUE(waitUntil([&] { return lastToast(*app).startsWith(u"Your custom stickers are full"_s); }));
    reactions().addStickerFiles({QUrl(u"file:///tmp/a.png"_s), QUrl(u"file:///tmp/b.png"_s)});
    ASSERT_TRUE(waitUntil([&] { return lastToast(*app).startsWith(u"Couldn't add this sticker"_s); }));
    reactions().deleteSticker(mine);
    ASSERT_TRUE(waitUntil([&] { return reactions().stickers(1).isEmpty(); }));
    EXPECT_EQ(lastToast(*app), u"Deleted"_s);
    // The same id a second time: the sticker is already gone, so the service's refusal must show
    // as an error and not as another "Deleted".
    reactions().deleteSticker(mine);
    ASSERT_TRUE(waitUntil([&] { return lastToast(*app).startsWith(u"Couldn't delete this sticker"_s); }));
    // The sender is local to this test while the client lives on until TearDown, so the feature
    // lets go of it first.
    reactions().setStickerSender(nullptr);
}

// The cn build asks before leaving for a host it does not trust, and
// nothing is checked or opened when the user stays.
TEST(ReactionsCnLinks, UntrustedHostsAskFirstAndStayingOpensNothing) {
    plix::test::DevServerFixture server;
    ASSERT_TRUE(server.start()) << server.lastError().toStdString();
    QTemporaryDir profile;
    AppWindow app(profile.path(), server.origin(), plix::Market::Cn);
    auto &feature = app.root().feature<ReactionsFeature>();
    // Without an answer no question is expected, and one left showing fails the check at the end.
    // With an answer, the notice must appear and carry the right title before it is answered: 0
    // stays, 1 goes on. The result is the outcome as a number, or -1 when no signal came.
    const auto open = [&](const QString &url, std::optional<int> answer) {
        QSignalSpy handled(&feature, &ReactionsFeature::linkHandled);
        feature.openLink(url);
        if (answer) {
            EXPECT_TRUE(waitUntil([&] { return app.root().alerts().showing(); })) << url.toStdString();
            EXPECT_EQ(app.root().alerts().title(), app.root().locale().text(u"reactions.link.noticeTitle"_s));
            app.root().alerts().answer(*answer);
        }
        EXPECT_TRUE(waitUntil([&] { return !handled.isEmpty(); }, 20'000)) << url.toStdString();
        EXPECT_FALSE(app.root().alerts().showing());
        return handled.isEmpty() ? -1 : handled.first().first().toInt();
    };
    // Empties the log so that the loop below sees only requests made by the next two links. It
    // shows that neither the trusted host nor the link the user stayed on led to a check.
    server.clearRequests();
    EXPECT_EQ(open(u"https://www.plix.cn/help"_s, std::nullopt), int(plix::LinkOpenOutcome::Opened));
    EXPECT_EQ(app.openedUrls, QStringList{u"https://www.plix.cn/help"_s});
    EXPECT_EQ(open(u"https://example.test/"_s, 0), int(plix::LinkOpenOutcome::NotOpened));
    for (const QJsonValue &request : server.recentRequests())
        EXPECT_NE(request[u"path"_s].toString(), u"/api/im/link-check"_s);
    // Going on while signed out: the check cannot answer, so nothing opens.
    EXPECT_EQ(open(u"https://example.test/"_s, 1), int(plix::LinkOpenOutcome::CheckFailed));
    // Still the single trusted link after three attempts: neither staying nor the failed check
    // added one.
    EXPECT_EQ(app.openedUrls, QStringList{u"https://www.plix.cn/help"_s});
}

// The quick row, the picker, pills and the sticker panel, light and dark,
// when PLIX_SHOTS_DIR names a folder.
TEST_F(ReactionsEndToEnd, Screenshots) {
    const QString dir = qEnvironmentVariable("PLIX_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLIX_SHOTS_DIR to take screenshots";
    const QString message = benSays(u"Look"_s);
    reactions().react(message, u"heart"_s);
    // The reaction list is optional and is dereferenced on the next line, so the merge has to have
    // happened.
    ASSERT_TRUE(waitUntil([&] { return host.messages[message].reactionVersion == 1; }));
    QVariantList pills = reactions().pills(*host.messages[message].reactions, host.participant);
    // Together with the real heart this makes 25 pills. The added ones count from 2 to 25, and
    // those at i = 0, 5, 10, 15 and 20 are drawn as the user's own.
    for (int i = 0; i < 24; ++i) // more than three rows hold
        pills.append(QVariantMap{{u"type"_s, u"t%1"_s.arg(i)},
                                 {u"emoji"_s, QString(QChar(0x2600 + i))},
                                 {u"assetUrl"_s, QString()},
                                 {u"count"_s, i + 2},
                                 {u"mine"_s, i % 5 == 0}});
    // Gives the custom tab something to show in the second picture.
    reactions().cloneSticker(u"1001"_s);
    ASSERT_TRUE(waitUntil([&] { return reactions().stickerTabs().size() == 2 && !reactions().stickers(1).isEmpty(); }));
    // The items are created after the appearance is set and destroyed at the end of each pass, so
    // nothing drawn for light remains in the dark pictures.
    for (const QString &appearance : {u"light"_s, u"dark"_s}) {
        app->root().theme().setAppearance(appearance);
        auto quick = show(u"QuickReactions.qml"_s, {}, {40, 40});
        auto picker = show(u"ReactionPicker.qml"_s, {}, {40, 110});
        auto pillRow = show(u"ReactionPills.qml"_s, {{u"reactions"_s, pills}}, {360, 40});
        if (pillRow)
            pillRow->setWidth(300);
        auto panel = show(u"StickerPanel.qml"_s, {{u"conversationId"_s, group}}, {360, 200});
        // The stickers shipped with the client, which the download replaced in the panel.
        QQmlComponent presets(app->window().engine());
        // The component is built from text with an empty base URL, which works because the image
        // sources are absolute.
        presets.setData("import QtQuick\nRow { spacing: 8; Repeater { model: [\"wave\", \"heart\", \"star\", "
                        "\"sun\", \"leaf\", \"shell\"]; Image { required property string modelData; width: 56; "
                        "height: 56; source: \"plix-client://app/assets/stickers/\" + modelData + \".gif\" } } }",
                        QUrl());
        std::unique_ptr<QQuickItem> presetRow(qobject_cast<QQuickItem *>(presets.create()));
        EXPECT_TRUE(presetRow) << presets.errorString().toStdString();
        if (presetRow) {
            presetRow->setParentItem(app->window().view()->contentItem());
            presetRow->setPosition({360, 520});
            presetRow->setZ(100);
        }
        // A fixed pause, as no single condition tells when all images and animations have settled.
        QTest::qWait(800);
        EXPECT_TRUE(app->grab(u"%1/reactions-%2.png"_s.arg(dir, appearance)));
        // Switches the same panel to the custom stickers for the second picture.
        if (panel)
            panel->setProperty("tab", 1);
        QTest::qWait(500);
        EXPECT_TRUE(app->grab(u"%1/reactions-custom-stickers-%2.png"_s.arg(dir, appearance)));
    }
}

} // namespace
