// The components of other features a row hosts, by stand-ins: each gets its
// required properties when made and the new ones when the row is recycled,
// and what it signals reaches the screen through the row or the menu with
// the message it belongs to.
#include "row_harness.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::app::test;

namespace {

// Defaults go in first and the overrides after them. insert replaces the value of a key already
// there, so roles with kind "voice" keeps text "hello" and changes only the kind; a key the
// defaults lack is added.
QVariantMap roles(const QVariantMap &overrides) {
    QVariantMap r{
        {u"messageId"_s, u"m1"_s},       {u"clientMessageId"_s, u""_s},  {u"kind"_s, u"text"_s},
        {u"text"_s, u"hello"_s},         {u"senderName"_s, u"Ava"_s},    {u"senderAvatar"_s, u""_s},
        {u"senderRole"_s, u"member"_s},  {u"mine"_s, false},             {u"showSender"_s, false},
        {u"timeText"_s, u"10:24"_s},     {u"sentAt"_s, 1.7e12},          {u"media"_s, QVariantMap()},
        {u"card"_s, QVariant()},         {u"reactions"_s, QVariantList()}, {u"quote"_s, QVariant()},
        {u"sendState"_s, u""_s},         {u"uploadProgress"_s, 0.0},     {u"retryable"_s, false},
        {u"highlighted"_s, false},       {u"edited"_s, false},
    };
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// Types are numbered from zero, so reactions(2) holds t0 and t1. The toggle test below names t1,
// which needs a list of at least two; zero gives an empty list.
QVariantList reactions(int kinds) {
    QVariantList list;
    for (int i = 0; i < kinds; ++i)
        list << QVariantMap{{u"type"_s, u"t%1"_s.arg(i)}, {u"emoji"_s, u"🌊"_s}, {u"count"_s, 1}, {u"mine"_s, false}};
    return list;
}

// GoogleTest builds a new fixture object for each TEST_F, so a harness and its errors never carry
// over from one test to the next.
class HostedComponents : public ::testing::Test {
protected:
    RowHarness h{true};

    // A failed creation is recorded with the QML errors and null is returned. An ASSERT cannot
    // stand in a function that returns a value, so the callers assert on the result themselves
    // before they use it.
    QQuickItem *row(const QVariantMap &properties) {
        QQuickItem *made = h.create(u"MessageRow.qml"_s, properties);
        EXPECT_TRUE(made) << h.errors.join(u'\n').toStdString();
        if (made)
            made->setWidth(480);
        return made;
    }
};

TEST_F(HostedComponents, VoiceBubbleFollowsItsRow) {
    QQuickItem *made = row(roles({{u"kind"_s, u"voice"_s}, {u"media"_s, QVariantMap{{u"durationMs"_s, 7000}}}}));
    ASSERT_TRUE(made);
    QQuickItem *voice = findNamed(made, u"stubVoice"_s);
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->property("shown").toString(), u"m1|7000|false"_s);
    QQuickItem *fallback = findNamed(made, u"voiceFallback"_s);
    // Both a fallback that was never built and one that is built but hidden are accepted.
    EXPECT_TRUE(!fallback || !fallback->isVisible());
    // The roles change one at a time, as when a view hands a reused delegate its next message, so
    // the row passes through mixed states. Only the result after the last change is checked.
    made->setProperty("messageId", u"m2"_s);
    made->setProperty("mine", true);
    made->setProperty("media", QVariantMap{{u"durationMs"_s, 9000}});
    // Looked up again instead of using the earlier pointer, which lets the row either update the
    // hosted item or replace it.
    EXPECT_EQ(findNamed(made, u"stubVoice"_s)->property("shown").toString(), u"m2|9000|true"_s);
    delete made;
}

TEST_F(HostedComponents, CardViewDrawsTheTreeAndItsActionsNameTheMessage) {
    QQuickItem *made = row(roles({{u"kind"_s, u"card"_s}, {u"text"_s, u"fallback"_s},
                                  {u"card"_s, QVariantMap{{u"title"_s, u"Plan"_s}}}}));
    ASSERT_TRUE(made);
    QQuickItem *card = findNamed(made, u"stubCard"_s);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->property("shown").toString(), u"Plan"_s);
    QQuickItem *fallback = findNamed(made, u"cardFallback"_s);
    EXPECT_TRUE(!fallback || !fallback->isVisible());
    // The signal is declared in QML and has no C++ member to point at, so the spy takes the text
    // signature. A QML var parameter appears in it as QVariant.
    QSignalSpy actions(made, SIGNAL(cardActionTriggered(QString, QVariant)));
    const QVariant action = QVariantMap{{u"type"_s, u"say"_s}};
    // Calling a signal by name emits it. The card passes only the action, so the "m1" found in the
    // first argument below must have been added by the row.
    QMetaObject::invokeMethod(card, "actionTriggered", Q_ARG(QVariant, action));
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0][0].toString(), u"m1"_s);
    EXPECT_EQ(actions[0][1].toMap().value(u"type"_s).toString(), u"say"_s);
    made->setProperty("card", QVariantMap{{u"title"_s, u"Later"_s}});
    EXPECT_EQ(findNamed(made, u"stubCard"_s)->property("shown").toString(), u"Later"_s);
    delete made;
}

TEST_F(HostedComponents, ReactionPillsShowOnlyWithReactions) {
    QQuickItem *made = row(roles({}));
    ASSERT_TRUE(made);
    // Stricter than the check at the end of this test: a row that never had reactions must not
    // have built the pills at all, while a row whose reactions were removed may keep them hidden.
    EXPECT_FALSE(findNamed(made, u"stubPills"_s));
    made->setProperty("reactions", reactions(2));
    QQuickItem *pills = findNamed(made, u"stubPills"_s);
    ASSERT_TRUE(pills && pills->isVisible());
    EXPECT_EQ(pills->property("shown").toInt(), 2);
    made->setProperty("reactions", reactions(3));
    EXPECT_EQ(findNamed(made, u"stubPills"_s)->property("shown").toInt(), 3);
    QSignalSpy toggled(made, SIGNAL(reactionToggled(QString, QString)));
    // The pills name only the reaction type; the row puts its own message id in front, giving
    // "m1", "t1".
    QMetaObject::invokeMethod(findNamed(made, u"stubPills"_s), "toggled", Q_ARG(QString, u"t1"_s));
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_EQ(toggled[0][0].toString(), u"m1"_s);
    EXPECT_EQ(toggled[0][1].toString(), u"t1"_s);
    made->setProperty("reactions", QVariantList());
    QQuickItem *gone = findNamed(made, u"stubPills"_s);
    EXPECT_TRUE(!gone || !gone->isVisible());
    delete made;
}

TEST_F(HostedComponents, QuickReactionsTopTheMenu) {
    QQuickItem *menu = h.create(u"MessageMenu.qml"_s, {});
    ASSERT_TRUE(menu) << h.errors.join(u'\n').toStdString();
    // No other permission is set here, so the quick reactions alone must be enough for openAt to
    // return true.
    menu->setProperty("canReact", true);
    QSignalSpy picked(menu, SIGNAL(reactionPicked(QString, QString)));
    QSignalSpy more(menu, SIGNAL(moreReactionsRequested(QString)));
    // A choice closes the menu, so each pass opens it anew. The spies live outside the loop: one
    // emission on each at the end also proves that neither choice fired the other's signal.
    for (const char *signal : {"picked", "moreRequested"}) {
        QVariant opened;
        // Untyped parameters and results of a QML function are QVariant, so the arguments are
        // wrapped as such or the call would not match. If the call fails, opened stays invalid and
        // reads as false.
        QMetaObject::invokeMethod(menu, "openAt", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, u"m5"_s),
                                  Q_ARG(QVariant, QPointF(20, 20)));
        ASSERT_TRUE(opened.toBool()) << "reactions alone open the menu";
        QQuickItem *quick = findNamed(menu, u"stubQuick"_s);
        ASSERT_TRUE(quick && quick->isVisible());
        // Wrapped in QByteArray so that the characters are compared; two plain char pointers would
        // be compared by address.
        if (QByteArray(signal) == "picked") {
            QMetaObject::invokeMethod(quick, "picked", Q_ARG(QString, u"heart"_s));
        } else {
            QMetaObject::invokeMethod(quick, "moreRequested");
        }
        EXPECT_FALSE(menu->isVisible());
    }
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0][0].toString(), u"m5"_s);
    EXPECT_EQ(picked[0][1].toString(), u"heart"_s);
    ASSERT_EQ(more.size(), 1);
    EXPECT_EQ(more[0][0].toString(), u"m5"_s);
    delete menu;
}

} // namespace
