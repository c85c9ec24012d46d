// A column of every row kind as the chat lists them, in the single layout's
// width and in the split layout's chat pane: no bubble leaves its row and
// rows never overlap. With PLIX_SHOTS_DIR, each is saved light and dark,
// and so is an open message menu.
#include "row_harness.h"

#include "app/theme/theme.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::app::test;

namespace {

// A full set of roles for a plain text from someone else. Each row starts from it, so a role added
// to MessageRow needs a default here or the rows below are created without it.
QVariantMap base() {
    return {
        {u"messageId"_s, u"m"_s},        {u"clientMessageId"_s, u""_s},  {u"kind"_s, u"text"_s},
        {u"text"_s, u""_s},              {u"senderName"_s, u"Ava Reef"_s}, {u"senderAvatar"_s, u""_s},
        {u"senderRole"_s, u"member"_s},  {u"mine"_s, false},             {u"showSender"_s, false},
        {u"timeText"_s, u"10:24"_s},     {u"sentAt"_s, 1.7e12},          {u"media"_s, QVariantMap()},
        {u"card"_s, QVariant()},         {u"reactions"_s, QVariantList()}, {u"quote"_s, QVariant()},
        {u"sendState"_s, u""_s},         {u"uploadProgress"_s, 0.0},     {u"retryable"_s, false},
        {u"highlighted"_s, false},       {u"edited"_s, false},
    };
}

// insert() replaces a value that is already there, so an override wins over the default. A
// misspelt role name would be added beside the right one, which then keeps its default.
QVariantMap with(const QVariantMap &overrides) {
    QVariantMap r = base();
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// The rows stand from top to bottom in the order of a chat. Besides one row or more per kind, the
// list holds the states that change a row's outline: quoted, edited, highlighted, sending,
// uploading at 35 percent, and failed with a retry. Rows still on their way, or failed, have an
// empty time text. A new kind or state is measured and pictured once it is added here.
QList<QVariantMap> everyKind() {
    const QVariantMap quote{{u"senderName"_s, u"Ava Reef"_s}, {u"text"_s, u"Low tide at six?"_s},
                            {u"state"_s, u"AVAILABLE"_s}};
    return {
        with({{u"kind"_s, u"timeLabel"_s}, {u"text"_s, u"Yesterday 18:02"_s}}),
        with({{u"text"_s, u"Morning! Is the reef trip still on?"_s}, {u"showSender"_s, true}}),
        with({{u"text"_s, u"Tickets: https://plix.test/reef-trip (bring water)"_s}}),
        with({{u"mine"_s, true}, {u"text"_s, u"Yes, we meet at the pier."_s}, {u"edited"_s, true}}),
        with({{u"mine"_s, true}, {u"text"_s, u"Sounds good"_s}, {u"quote"_s, quote}}),
        with({{u"kind"_s, u"markdown"_s}, {u"showSender"_s, true}, {u"senderName"_s, u"Octo"_s},
              {u"senderRole"_s, u"agent"_s},
              {u"text"_s, u"<p><strong>Packing list</strong></p><ul><li>water</li><li>hat</li></ul>"
                          u"<p>See <a href=\"https://plix.test/tides\">the tides</a> &lt;b&gt;</p>"_s}}),
        with({{u"kind"_s, u"divider"_s}}),
        with({{u"kind"_s, u"image"_s}, {u"showSender"_s, true},
              {u"media"_s, QVariantMap{{u"state"_s, u"pending"_s}, {u"width"_s, 1200}, {u"height"_s, 900}}}}),
        with({{u"kind"_s, u"image"_s}, {u"media"_s, QVariantMap{{u"state"_s, u"unavailable"_s}}}}),
        with({{u"kind"_s, u"video"_s},
              {u"media"_s, QVariantMap{{u"durationMs"_s, 83'000}, {u"width"_s, 1920}, {u"height"_s, 1080}}}}),
        with({{u"kind"_s, u"voice"_s}, {u"mine"_s, true}, {u"media"_s, QVariantMap{{u"durationMs"_s, 12'000}}}}),
        with({{u"kind"_s, u"sticker"_s}, {u"media"_s, QVariantMap{{u"url"_s, u""_s}}}}),
        with({{u"kind"_s, u"card"_s}, {u"text"_s, u"Pick a time for the farm visit"_s}}),
        with({{u"kind"_s, u"system"_s}, {u"text"_s, u"Ben joined the island"_s}}),
        with({{u"kind"_s, u"recalled"_s}}),
        with({{u"kind"_s, u"recalled"_s}, {u"mine"_s, true}}),
        with({{u"kind"_s, u"poll"_s}, {u"text"_s, u"Where to?"_s}}),
        with({{u"text"_s, u"The highlighted jump target"_s}, {u"highlighted"_s, true}, {u"showSender"_s, true}}),
        with({{u"mine"_s, true}, {u"text"_s, u"On my way"_s}, {u"sendState"_s, u"sending"_s}, {u"timeText"_s, u""_s}}),
        with({{u"mine"_s, true}, {u"kind"_s, u"image"_s}, {u"sendState"_s, u"uploading"_s},
              {u"uploadProgress"_s, 0.35}, {u"timeText"_s, u""_s},
              {u"media"_s, QVariantMap{{u"width"_s, 800}, {u"height"_s, 1000}}}}),
        with({{u"mine"_s, true}, {u"text"_s, u"This one did not go"_s}, {u"sendState"_s, u"failed"_s},
              {u"retryable"_s, true}, {u"timeText"_s, u""_s}}),
    };
}

TEST(RowsScreenshot, EveryKindInBothLayouts) {
    RowHarness h;
    // Without the variable only the geometry is checked. The directory has to exist already, since
    // saving a picture does not create it and a failed save fails the test.
    const QString dir = qEnvironmentVariable("PLIX_SHOTS_DIR");
    // The single layout's window and the split layout's chat pane.
    for (const auto &[layout, width] : {std::pair{u"single"_s, 420}, std::pair{u"split"_s, 640}}) {
        QQuickItem *column = h.createFromText("import QtQuick\nColumn { spacing: 2 }");
        ASSERT_TRUE(column) << h.errors.join(u'\n').toStdString();
        column->setWidth(width);
        QList<QQuickItem *> rows;
        for (const QVariantMap &roles : everyKind()) {
            QQuickItem *row = h.create(u"MessageRow.qml"_s, roles, column);
            ASSERT_TRUE(row) << h.errors.join(u'\n').toStdString();
            // A Column places its children but does not size them, so each row is given the width
            // as well.
            row->setWidth(width);
            rows << row;
        }
        // A Column positions its children in a later layout pass, so the y values below can be
        // read only after events have run.
        QCoreApplication::processEvents();
        // The lower edge of the row before. With a spacing of 2, a row ending at 30 puts the next
        // at 32, and half a pixel is allowed for fractional positions. After the loop it is the
        // height of the whole column.
        qreal bottom = 0;
        for (QQuickItem *row : rows) {
            SCOPED_TRACE(row->property("kind").toString().toStdString());
            EXPECT_GT(row->height(), 0);
            EXPECT_GE(row->y(), bottom - 0.5) << "rows overlap";
            bottom = row->y() + row->height();
            for (QQuickItem *part : itemsUnder(row)) {
                // Hidden parts and parts without width draw nothing, so where they sit does not
                // matter.
                if (!part->isVisible() || part->width() <= 0)
                    continue;
                // The part's own rectangle is taken through all its parents into the row's
                // coordinates, so a small part inside a shifted bubble is caught too. Clipping is
                // not considered: a part that is wider than the row fails even if a parent cuts it
                // off. Only left and right are checked here.
                const QRectF inRow = part->mapRectToItem(row, QRectF(0, 0, part->width(), part->height()));
                EXPECT_GE(inRow.left(), -0.5) << part->objectName().toStdString();
                EXPECT_LE(inRow.right(), width + 0.5) << part->objectName().toStdString();
            }
        }
        if (!dir.isEmpty()) {
            // A grab holds only what the window shows, so the window grows to the full column plus
            // a small margin.
            h.view().resize(width, int(bottom) + 8);
            for (const QString &appearance : {u"light"_s, u"dark"_s}) {
                h.root().theme().setAppearance(appearance);
                // Gives the new appearance time to reach the drawn scene before the grab.
                QTest::qWait(300);
                // Each layout saves two pictures of the rows, such as chat-rows-single-light.png,
                // and two of the menu further down.
                EXPECT_TRUE(h.view().grabWindow().save(u"%1/chat-rows-%2-%3.png"_s.arg(dir, layout, appearance)));
            }
            // The menu of an own message, over the top of the column.
            h.view().resize(width, 480);
            QQuickItem *menu = h.create(u"MessageMenu.qml"_s, {{u"canCopy"_s, true}, {u"canReply"_s, true},
                                                             {u"canUnsend"_s, true}, {u"canDelete"_s, true},
                                                             {u"canReact"_s, true}});
            ASSERT_TRUE(menu) << h.errors.join(u'\n').toStdString();
            QVariant opened;
            // Functions written in QML take and return QVariant, so the arguments have to be
            // passed as that type for the call to be found. If it is not found, opened stays
            // invalid and the check below fails.
            QMetaObject::invokeMethod(menu, "openAt", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, u"m"_s),
                                      Q_ARG(QVariant, QPointF(width - 240, 150)));
            EXPECT_TRUE(opened.toBool());
            for (const QString &appearance : {u"light"_s, u"dark"_s}) {
                // The loop over the rows ended in dark, so light has to be set again. Dark then
                // stays on, which means that the split layout is measured in dark when pictures
                // are taken.
                h.root().theme().setAppearance(appearance);
                QTest::qWait(300);
                EXPECT_TRUE(h.view().grabWindow().save(u"%1/chat-menu-%2-%3.png"_s.arg(dir, layout, appearance)));
            }
            // The menu goes before the next layout, which resizes the same window and fills it
            // again.
            delete menu;
        }
        delete column;
    }
}

} // namespace
