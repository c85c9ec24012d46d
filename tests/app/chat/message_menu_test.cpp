// The message menu: only the items the screen allows, in their order, each
// telling the screen which message it acts on; nothing to offer, no menu.
#include "row_harness.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::app::test;

namespace {

class MessageMenuTest : public ::testing::Test {
protected:
    RowHarness h;
    QQuickItem *menu = nullptr;

    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which then
    // deletes a null pointer without effect.
    void SetUp() override {
        menu = h.create(u"MessageMenu.qml"_s, {});
        ASSERT_TRUE(menu) << h.errors.join(u'\n').toStdString();
    }
    void TearDown() override { delete menu; }

    // Writes the six flags on each call, taking false for those not given, so a permission from
    // the previous case cannot leak into the next one.
    void allow(const QVariantMap &flags) {
        for (const QString &flag : {u"canCopy"_s, u"canReply"_s, u"canReedit"_s, u"canUnsend"_s, u"canDelete"_s,
                                    u"canReact"_s})
            menu->setProperty(flag.toUtf8(), flags.value(flag, false));
    }
    // Returns the menu's own answer on whether it opened. A call that does not reach the QML
    // function leaves opened invalid, which also reads as false.
    bool openAt(const QString &id, QPointF at) {
        QVariant opened;
        QMetaObject::invokeMethod(menu, "openAt", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, id),
                                  Q_ARG(QVariant, at));
        return opened.toBool();
    }
    // Reads the labels in the order itemsUnder lists the items. QQuickItem's isVisible is also
    // false under a hidden parent, so this is only useful while the menu is open. The label is
    // taken by position, entry 1 under the item, so a change to the inner layout of a menu item in
    // QML can break this helper.
    QStringList shownItems() {
        QStringList shown;
        for (QQuickItem *item : itemsUnder(menu)) {
            if (item->objectName().startsWith(u"menu."_s) && item->isVisible())
                shown << itemsUnder(item)[1]->property("text").toString();
        }
        return shown;
    }
};

TEST_F(MessageMenuTest, OffersOnlyWhatTheMessageAllows) {
    struct Case {
        QVariantMap flags;
        QStringList items;
    };
    // The flags are a map sorted by key and say nothing about order; the expected lists do. With
    // canReedit and canDelete set, the labels must read Re-edit, then Delete.
    const Case cases[] = {
        {{{u"canCopy"_s, true}, {u"canReply"_s, true}, {u"canUnsend"_s, true}, {u"canDelete"_s, true}},
         {u"Copy"_s, u"Reply"_s, u"Unsend"_s, u"Delete"_s}},
        {{{u"canDelete"_s, true}}, {u"Delete"_s}},
        {{{u"canReedit"_s, true}, {u"canDelete"_s, true}}, {u"Re-edit"_s, u"Delete"_s}},
        {{{u"canCopy"_s, true}}, {u"Copy"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.items.join(u", "_s).toStdString());
        allow(c.flags);
        ASSERT_TRUE(openAt(u"m1"_s, {100, 100}));
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(shownItems(), c.items);
        // Closes the menu by keyboard, so the next case starts from a closed one.
        QTest::keyClick(&h.view(), Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
    }
    allow({});
    EXPECT_FALSE(openAt(u"m1"_s, {100, 100}));
    EXPECT_FALSE(menu->isVisible());
    // Only reactions: the menu opens for the quick reactions alone, once they are there.
    allow({{u"canReact"_s, true}});
    // The expected answer depends on whether the quick reactions component is present: with it the
    // menu opens for canReact alone, without it there is nothing to show and openAt must return
    // false.
    const bool quick = hostedComponentExists(u"features/reactions/QuickReactions.qml"_s);
    EXPECT_EQ(openAt(u"m1"_s, {100, 100}), quick);
    EXPECT_EQ(menu->isVisible(), quick);
}

// Each item closes the menu and names the message it was opened for, by
// the pointer and by the keyboard.
TEST_F(MessageMenuTest, ItemsActOnTheirMessage) {
    struct Case {
        QString action;
        const char *signal;
    };
    const Case cases[] = {
        {u"copy"_s, SIGNAL(copyRequested(QString))},       {u"reply"_s, SIGNAL(replyRequested(QString))},
        {u"reedit"_s, SIGNAL(reeditRequested(QString))},   {u"unsend"_s, SIGNAL(unsendRequested(QString))},
        {u"delete"_s, SIGNAL(deleteRequested(QString))},
    };
    // With the five actions allowed, the menu order matches the order of the cases above. The
    // keyboard half relies on that match.
    allow({{u"canCopy"_s, true}, {u"canReply"_s, true}, {u"canReedit"_s, true}, {u"canUnsend"_s, true},
           {u"canDelete"_s, true}});
    // Number of Down presses needed to reach the case's item: 0 for copy, 2 for reedit, 4 for
    // delete. This holds only if the first item is the current one when the menu opens.
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action.toStdString());
        QSignalSpy spy(menu, c.signal);
        QSignalSpy closed(menu, SIGNAL(closed()));
        // The pointer pass uses an "m-" id and the keyboard pass a "k-" id, so an id kept from the
        // earlier opening would show up as a mismatch.
        ASSERT_TRUE(openAt(u"m-"_s + c.action, {40, 60}));
        // The item's position is turned into a window point below, so the layout has to be settled
        // first.
        h.settle();
        QQuickItem *item = findNamed(menu, u"menu."_s + c.action);
        ASSERT_TRUE(item);
        QTest::mouseClick(&h.view(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        ASSERT_EQ(spy.size(), 1);
        EXPECT_EQ(spy[0][0].toString(), u"m-"_s + c.action);
        EXPECT_EQ(closed.size(), 1);
        EXPECT_FALSE(menu->isVisible());

        // The pointer away, so hovering chooses nothing.
        QTest::mouseMove(&h.view(), QPoint(470, 790));
        ASSERT_TRUE(openAt(u"k-"_s + c.action, {40, 60}));
        for (int i = 0; i < index; ++i)
            QTest::keyClick(&h.view(), Qt::Key_Down);
        QTest::keyClick(&h.view(), Qt::Key_Return);
        // The spy keeps the emission from the click, so the keyboard's one is the second, at index
        // 1.
        ASSERT_EQ(spy.size(), 2);
        EXPECT_EQ(spy[1][0].toString(), u"k-"_s + c.action);
        ++index;
    }
}

// A click outside closes it without acting; the menu stays inside the window.
TEST_F(MessageMenuTest, ClosesOutsideAndStaysInTheWindow) {
    allow({{u"canDelete"_s, true}});
    QSignalSpy deleted(menu, SIGNAL(deleteRequested(QString)));
    // A point far beyond the window, so the panel can only fit if the menu moves it back. The
    // right and bottom edges are then compared with the menu's size.
    ASSERT_TRUE(openAt(u"m1"_s, {10'000, 10'000}));
    QQuickItem *panel = findNamed(menu, u"messageMenu"_s);
    ASSERT_TRUE(panel);
    EXPECT_LE(panel->x() + panel->width(), menu->width());
    EXPECT_LE(panel->y() + panel->height(), menu->height());
    // The request was for the far bottom right, so a point by the top left corner is expected to
    // lie outside the panel.
    QTest::mouseClick(&h.view(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(deleted.size(), 0);
}

} // namespace
