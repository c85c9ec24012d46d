// Cards from the local service in the running client: the demo cards render
// in a row-like host screen, an action changes a card on the service, and a
// card.changed push brings another device's change. Screenshots of every
// demo card, light and dark, when PLIX_SHOTS_DIR names a folder.
#include "app/e2e/app_window.h"
#include "app/features/cards/cards_feature.h"
#include "app/nav/router.h"
#include "app/theme/theme.h"
#include "core/cards/card_sync.h"
#include "core/env/environment_state.h"
#include "core/messages/message_schema.h"
#include "shell/assets/compiled_pages.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::CardsFeature;
using plix::app::test::AppWindow;
using plix::test::waitUntil;

namespace {

// Runs the client against a private local service and shows its cards in a small QML host instead
// of the chat. SetUp signs in and passes the group's messages to the presenter, keeping the ids of
// the demo cards by their first words. Tests then look in two places: the presenter's tree for
// what a card says, and the host's items for something to click. Changes travel to the service and
// back, so most checks wait for a condition.
class CardsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        ASSERT_TRUE(profile.isValid());
        app = std::make_unique<AppWindow>(profile.path(), server.origin());
        // Points the client at this server's HTTP and socket addresses; it has to be in place
        // before the sign-in below.
        plix::environmentState().setRuntimeOverride(
            {.apiBaseUrl = server.origin().toString(QUrl::StripTrailingSlash), .wsUrl = server.wsUrl().toString()});
        ASSERT_TRUE(app->signInByEmail(u"ava@plix.test"_s, plix::test::DevServerFixture::kFixedOtp));
        readGroupMessages();
    }

    // What the timeline will do: the conversation's messages pass through the
    // presenter as they are read.
    void readGroupMessages() {
        // The window has just used a sign-in code for this address, and the service gives one a
        // minute; 61 s on its clock makes room for the second sign-in.
        ASSERT_TRUE(server.advanceClock(61'000));
        const auto ava = server.signIn(u"ava@plix.test"_s);
        const auto islands = server.get(u"/api/spaces"_s, ava.accessToken).data().toArray();
        for (const QJsonValue &island : islands) {
            if (island[u"group"_s][u"title"_s].toString() == u"Ava & Ben"_s)
                group = island[u"group"_s][u"conversationId"_s].toString();
        }
        // Stops here if no island has the expected title, because the requests below build their
        // paths from this id.
        ASSERT_FALSE(group.isEmpty());
        const auto page = server.get(u"/api/im/conversations/"_s + group + u"/messages?limit=100"_s, ava.accessToken);
        QList<plix::ImMessage> records;
        for (const QJsonValue &item : page.data()[u"items"_s].toArray()) {
            records.append(plix::readImMessage(item));
            const QString text = records.last().displayTextPreview.value_or(QString());
            // The starts pick out the demo cards. If two messages share a start, the one later in
            // the page replaces the earlier, as insert overwrites.
            for (const QString &start : {u"Sunrise"_s, u"Done: a"_s, u"I've added"_s, u"Friday movie"_s}) {
                if (text.startsWith(start))
                    messages.insert(start, records.last().messageId);
            }
        }
        cards().presenter().messagesRead(group, records);
    }

    CardsFeature &cards() { return app->root().feature<CardsFeature>(); }

    std::unique_ptr<QQuickView> host() {
        // The view borrows the app window's engine, so it must go before the app does. Tests hold
        // it in a local, which ends before the fixture's members.
        auto view = std::make_unique<QQuickView>(app->window().engine(), nullptr);
        // Initial properties take effect only when set before setSource creates the root object.
        view->setInitialProperties({{u"conversationId"_s, group},
                                    {u"cardView"_s, *plix::shell::compiledPageUrl(u"/features/cards/CardView.qml"_s)}});
        view->setSource(QUrl::fromLocalFile(QStringLiteral(PLIX_SOURCE_DIR "/tests/app/cards/CardHost.qml")));
        view->setResizeMode(QQuickView::SizeViewToRootObject);
        EXPECT_EQ(view->status(), QQuickView::Ready) << qPrintable(view->errors().value(0).toString());
        view->show();
        return view;
    }

    static void show(QQuickView &view, const QString &messageId) {
        view.rootObject()->setProperty("messageId", messageId);
        // Runs the event loop for a moment so the bindings on messageId can build the new card
        // before anyone looks for its items.
        QTest::qWait(50);
    }

    // Searches depth first and returns the first visible match, or null. The root itself is not
    // compared, only what lies below it.
    static QQuickItem *findItem(QQuickItem *root, const QString &name) {
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == name && child->isVisible())
                return child;
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }

    // Spaced so that two clicks never make a double click.
    static void click(QQuickView &view, QQuickItem *item) {
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        // Aims 10 px in from the right edge at half height, not at the middle: an item 200 wide
        // and 40 high is hit at (190, 20). The point is then mapped to the scene, because
        // mouseClick takes window coordinates.
        const QPointF centre = item->mapToScene(QPointF(item->width() - 10, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    }

    QVariantMap treeOf(const QString &messageId) {
        return cards().presenter().treeOf(group, messageId).toMap();
    }

    // Destroyed in reverse order: the app closes first, while its profile folder and the service
    // still exist.
    plix::test::DevServerFixture server{{.seedDemo = true}};
    QTemporaryDir profile;
    std::unique_ptr<AppWindow> app;
    QString group;
    QHash<QString, QString> messages; // first words -> message id
};

// Tells whether the list's first reminder is on. Every step uses value(), so a tree of another
// shape gives an invalid QVariant, which equals neither true nor false, instead of an index out of
// range.
QVariant firstReminder(const QVariantMap &tree) {
    // root col -> [title row, list, manage button]; the list's first row ends with the switch.
    const QVariantList list = tree[u"root"_s].toMap()[u"children"_s].toList().value(1).toMap()[u"children"_s].toList();
    const QVariantList row = list.value(0).toMap()[u"children"_s].toList();
    return row.value(1).toMap()[u"on"_s];
}

TEST_F(CardsEndToEnd, ACardRendersActsAndFollowsAPush) {
    const QString list = messages.value(u"Done: a"_s);
    ASSERT_FALSE(list.isEmpty());
    auto view = host();
    show(*view, list);
    ASSERT_EQ(firstReminder(treeOf(list)), QVariant(true));
    QQuickItem *toggle = nullptr;
    // The item appears some time after the message is set, so the search repeats and keeps the
    // pointer it finds.
    ASSERT_TRUE(waitUntil([&] { return (toggle = findItem(view->rootObject(), u"cardSwitch"_s)) != nullptr; }));

    // The switch pauses the reminder on the service; the answer replaces the
    // optimistic card.
    click(*view, toggle);
    EXPECT_EQ(firstReminder(treeOf(list)), QVariant(false)) << "shown at once";
    // An empty optimistic part alone would also fit a refused action that was rolled back;
    // barrierSeq above 0 is asked for as well, to know that the service's answer was taken in.
    ASSERT_TRUE(waitUntil([&] {
        const auto *entry = cards().sync().entry(group, list);
        return entry && entry->optimistic.isEmpty() && entry->barrierSeq > 0;
    }));
    // The optimistic part is gone by now, so this value comes from the card itself.
    EXPECT_EQ(firstReminder(treeOf(list)), QVariant(false));
    // Ben reads the state straight from the service, so the check does not lean on the client's
    // own copy.
    const auto state = server.request("POST", u"/api/im/conversations/"_s + group + u"/cards/state"_s,
                                      QJsonObject{{u"messageIds"_s, QJsonArray{list}}},
                                      server.signIn(u"ben@plix.test"_s).accessToken);
    EXPECT_FALSE(state.data()[u"cards"_s][0][u"attachedCard"_s][u"data"_s][u"reminders"_s][0][u"on"_s].toBool());

    // Navigation actions open our screens; those not built yet are placeholders.
    plix::app::Router &router = app->root().router();
    click(*view, findItem(view->rootObject(), u"cardButton"_s));
    EXPECT_EQ(router.current(), u"/reminders/"_s + group);
    EXPECT_EQ(router.routeOf(router.current())[u"kind"_s], QVariant(u"placeholder"_s));
    // Leaves the placeholder again, so the next navigation starts from where this one did.
    router.back();

    // Another device changes the mini-app record: the push makes the visible
    // card read again.
    const QString places = messages.value(u"I've added"_s);
    // Show the card before changing it: the push makes a card read again while it is visible.
    show(*view, places);
    ASSERT_EQ(server.dev("POST", u"/__dev/cards/update"_s,
                         QJsonObject{{u"messageId"_s, places}, {u"data"_s, QJsonObject{{u"appName"_s, u"Spots"_s}}}})
                  .code(),
              0);
    // The label is two levels down: the root's first child is a row, and that row's first child
    // carries the app name.
    EXPECT_TRUE(waitUntil([&] {
        const QVariantList row = treeOf(places)[u"root"_s].toMap()[u"children"_s].toList().value(0).toMap()[u"children"_s].toList();
        return row.value(0).toMap()[u"label"_s] == QVariant(u"Spots"_s);
    })) << "card.changed invalidated the card and the state read brought the change";
    QQuickItem *open = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (open = findItem(view->rootObject(), u"cardButton"_s)) != nullptr; }));
    click(*view, open);
    // The inner route /list sits in a query value, so its slash is written as %2F.
    EXPECT_EQ(router.current(), u"/app/places?route=%2Flist"_s);
    EXPECT_EQ(router.routeOf(router.current())[u"kind"_s], QVariant(u"placeholder"_s));
    router.back();

    // The deferred card is filled by a state read once it is on screen.
    const QString movie = messages.value(u"Friday movie"_s);
    // Checked before showing: reading the messages alone must not fill this card.
    EXPECT_TRUE(treeOf(movie).isEmpty());
    show(*view, movie);
    EXPECT_TRUE(waitUntil([&] { return !treeOf(movie).isEmpty(); }));
}

TEST_F(CardsEndToEnd, Screenshots) {
    const QString dir = qEnvironmentVariable("PLIX_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLIX_SHOTS_DIR to take screenshots";
    auto view = host();
    const QString movie = messages.value(u"Friday movie"_s);
    show(*view, movie);
    // This card has no tree until its state is read; waiting here keeps it from being grabbed
    // empty in the loop.
    ASSERT_TRUE(waitUntil([&] { return !treeOf(movie).isEmpty(); }));
    for (const QString &appearance : {u"light"_s, u"dark"_s}) {
        app->root().theme().setAppearance(appearance);
        for (auto it = messages.cbegin(); it != messages.cend(); ++it) {
            show(*view, it.value());
            // Longer than the wait in show(), to let the new colours and layout settle before the
            // grab.
            QTest::qWait(300);
            const QString name = it.key().section(u' ', 0, 0).remove(u':').remove(u'\'').toLower();
            EXPECT_TRUE(view->grabWindow().save(u"%1/card-%2-%3.png"_s.arg(dir, name, appearance)));
        }
    }
    // The alarm once acknowledged: a message-style card folds to its summary.
    show(*view, messages.value(u"Sunrise"_s));
    QQuickItem *ack = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (ack = findItem(view->rootObject(), u"cardButton"_s)) != nullptr; }));
    click(*view, ack);
    // Grab only after the service has answered, so the pictures show the acknowledged card and not
    // the optimistic one.
    ASSERT_TRUE(waitUntil([&] { return cards().sync().entry(group, messages.value(u"Sunrise"_s))->barrierSeq > 0; }));
    for (const QString &appearance : {u"light"_s, u"dark"_s}) {
        app->root().theme().setAppearance(appearance);
        QTest::qWait(300);
        EXPECT_TRUE(view->grabWindow().save(u"%1/card-sunrise-acknowledged-%2.png"_s.arg(dir, appearance)));
        click(*view, findItem(view->rootObject(), u"cardShell"_s));
        QTest::qWait(300);
        EXPECT_TRUE(view->grabWindow().save(u"%1/card-sunrise-acknowledged-folded-%2.png"_s.arg(dir, appearance)));
        // Undoes the click above, so the dark round starts from the same fold state as the light
        // one.
        click(*view, findItem(view->rootObject(), u"cardShell"_s));
    }
}

} // namespace
