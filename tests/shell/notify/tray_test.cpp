/*
 * Checks the tray's menu text, blinking and images without a real tray. The menu tests turn a JSON
 * payload or plain strings into entries and labels, the blink test moves a manual clock and
 * records each image switch, and the image test samples single pixels.
 */
#include "core/time/manual_clock.h"
#include "shell/notify/tray_blinker.h"
#include "shell/notify/tray_images.h"
#include "shell/notify/tray_menu.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::shell;
using namespace Qt::StringLiterals;

namespace {

using Kind = TrayMenuEntry::Kind;

const TrayMenuTexts kTexts{u"Open Plix"_s, u"Quit Plix"_s};

QJsonObject item(const QString &id, const QString &type, const QString &title, const QString &preview, int unread) {
    return {{u"conversationId"_s, id},
            {u"conversationType"_s, type},
            {u"title"_s, title},
            {u"preview"_s, preview},
            {u"unreadCount"_s, unread}};
}

TEST(TrayMenu, ListsTheUnreadConversationsBetweenOpenAndQuit) {
    const QJsonObject payload{
        {u"items"_s, QJsonArray{item(u"g1"_s, u"GROUP"_s, u"Ava & Ben"_s, u"Salt & pepper\nplease"_s, 120),
                                item(u"d1"_s, u"DIRECT_AI"_s, u"Private chat with Zuvo"_s, u"Hi"_s, 2),
                                item(u"g2"_s, u"GROUP"_s, u""_s, u"You have a new message"_s, 1)}},
        {u"overflow"_s, 3},
        {u"labels"_s, QJsonObject{{u"ignoreAll"_s, u"Ignore all"_s}, {u"more"_s, u"3 more conversations"_s}}}};
    // The preview's newline becomes a space, & is doubled for the widget menu, and 120 unread
    // reads 99+. U+2068 and U+2069 isolate title and preview, so right-to-left text in them cannot
    // reorder the count. Without a title, g2 starts with its count and has no colon.
    const QList<TrayMenuEntry> expected = {
        {Kind::Open, u"Open Plix"_s},
        {Kind::Separator},
        {Kind::Conversation, u"\u2068Ava && Ben\u2069 (99+): \u2068Salt && pepper please\u2069"_s, u"g1"_s, u"GROUP"_s},
        {Kind::Conversation, u"\u2068Private chat with Zuvo\u2069 (2): \u2068Hi\u2069"_s, u"d1"_s, u"DIRECT_AI"_s},
        {Kind::Conversation, u"(1) \u2068You have a new message\u2069"_s, u"g2"_s, u"GROUP"_s},
        {Kind::More, u"3 more conversations"_s},
        {Kind::IgnoreAll, u"Ignore all"_s},
        {Kind::Separator},
        {Kind::Quit, u"Quit Plix"_s},
    };
    EXPECT_EQ(trayMenuEntries(payload, kTexts, TrayMenuHost::Widget), expected);

    const QList<TrayMenuEntry> empty = {{Kind::Open, u"Open Plix"_s}, {Kind::Separator}, {Kind::Quit, u"Quit Plix"_s}};
    EXPECT_EQ(trayMenuEntries({}, kTexts, TrayMenuHost::Widget), empty) << "no payload yet";
    EXPECT_EQ(trayMenuEntries({{u"items"_s, QJsonArray{}}}, kTexts, TrayMenuHost::Widget), empty) << "nothing unread";
}

TEST(TrayMenu, LabelsAreEscapedForTheHostThatDrawsThem) {
    struct Case {
        QString label;
        QString widget, statusNotifier;
    };
    // A widget menu takes a single & as a shortcut mark, so each one is doubled. For
    // StatusNotifier the underscore is doubled as well, but in the first row only the first of the
    // two & is.
    const QList<Case> cases = {
        {u"Ava & Ben: salt & pepper"_s, u"Ava && Ben: salt && pepper"_s, u"Ava && Ben: salt & pepper"_s},
        {u"snake_case & co"_s, u"snake_case && co"_s, u"snake__case && co"_s},
        {u"plain"_s, u"plain"_s, u"plain"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(escapeMenuLabel(c.label, TrayMenuHost::Widget), c.widget) << c.label.toStdString();
        EXPECT_EQ(escapeMenuLabel(c.label, TrayMenuHost::StatusNotifier), c.statusNotifier) << c.label.toStdString();
    }
}

TEST(TrayMenu, MenuTextIsOneLineCutAtWholeCharacters) {
    struct Case {
        QString in;
        int max;
        QString out;
    };
    // The limit includes the ellipsis: abcdef cut to 4 keeps three letters. The octopus takes two
    // UTF-16 units, so keeping three units would end inside it, and only ab remains.
    const QList<Case> cases = {
        {u"  a\n b\tc "_s, 60, u"a b c"_s},
        {u"abcdef"_s, 4, u"abc\u2026"_s},
        {u"ab\U0001F419cd"_s, 4, u"ab\u2026"_s}, // the octopus is not split in half
    };
    for (const Case &c : cases)
        EXPECT_EQ(menuText(c.in, c.max), c.out) << c.in.toStdString();
}

TEST(TrayBlinker, AlternatesEveryHalfSecondFromTheAlertImageAndEndsOnTheNormalOne) {
    ManualClock clock;
    QList<bool> shown;
    TrayBlinker blinker(clock, [&](bool alert) { shown.append(alert); });
    blinker.setAlert(true);
    blinker.setAlert(true);
    // The alert image shows at once and each phase flips it, so three phases give true, false,
    // true, false. A second timer from the repeated call would add entries.
    clock.advance(TrayBlinker::kPhaseMs * 3);
    EXPECT_EQ(shown, (QList<bool>{true, false, true, false})) << "one blink however often it is asked for";
    blinker.setAlert(false);
    EXPECT_FALSE(blinker.blinking());
    clock.advance(TrayBlinker::kPhaseMs * 4);
    // Stopping reports the normal image once more although it was already showing; the four
    // further phases add nothing.
    EXPECT_EQ(shown, (QList<bool>{true, false, true, false, false}));
}

TEST(TrayImages, TheCountIsARedDiscAtTheTopRight) {
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(QColor(0x20, 0x40, 0x80));
    EXPECT_EQ(trayImageWithBadge(icon, 0).pixelColor(56, 8), QColor(0x20, 0x40, 0x80));
    for (qint64 count : {1, 150}) {
        const QImage badged = trayImageWithBadge(icon, count);
        // This point near the top right must be the disc's red for a short and for a capped label,
        // while the one at the bottom left keeps the icon's colour.
        EXPECT_EQ(badged.pixelColor(46, 3), QColor(0xFA, 0x51, 0x51)) << count;
        EXPECT_EQ(badged.pixelColor(8, 56), QColor(0x20, 0x40, 0x80)) << count;
    }
    EXPECT_EQ(badgeLabel(99), u"99"_s);
    EXPECT_EQ(badgeLabel(100), u"99+"_s);
    EXPECT_NE(trayAlertImage(icon).pixelColor(32, 32), icon.pixelColor(32, 32));
}

} // namespace
