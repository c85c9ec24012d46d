// The chat's row delegate over role maps as the timeline model gives them:
// what each kind draws, that service texts stay plain and load nothing, the
// send states, the signals a screen acts on, and recycling by kind.
#include "row_harness.h"

#include "app/i18n/locale_store.h"
#include "support/await.h"

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <optional>
#include <QtGui/QAccessible>
#include <QtGui/QImage>
#include <QtQml/QQmlProperty>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::app::test;

namespace {

// Holds a tag, an image naming a local file and an entity. Comparing the whole string shows that a
// row neither strips nor unescapes it, and richTextItems shows that it is not drawn as markup.
constexpr QStringView kHostile = u"<b>x</b> <img src=file:///etc/passwd> &amp;";
// Peer names composed into a sentence are one isolated run.
QString isolated(const QString &name) { return QChar(0x2068) + name + QChar(0x2069); }

// Here showSender defaults to true, so a plain roles() is the first message of a run, with name
// and avatar. Overrides replace defaults key by key, and extra keys are added.
QVariantMap roles(const QVariantMap &overrides = {}) {
    QVariantMap r{
        {u"messageId"_s, u"m1"_s},       {u"clientMessageId"_s, u""_s},  {u"kind"_s, u"text"_s},
        {u"text"_s, u"hello"_s},         {u"senderName"_s, u"Ava"_s},    {u"senderAvatar"_s, u""_s},
        {u"senderRole"_s, u"member"_s},  {u"mine"_s, false},             {u"showSender"_s, true},
        {u"timeText"_s, u"10:24"_s},     {u"sentAt"_s, 1.7e12},          {u"media"_s, QVariantMap()},
        {u"card"_s, QVariant()},         {u"reactions"_s, QVariantList()}, {u"quote"_s, QVariant()},
        {u"sendState"_s, u""_s},         {u"uploadProgress"_s, 0.0},     {u"retryable"_s, false},
        {u"highlighted"_s, false},       {u"edited"_s, false},
    };
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// Gives a braced list the type QVariantMap. Inside a role pair the list would otherwise have to
// become a QVariant directly, without saying that a map is meant.
QVariantMap media(const QVariantMap &fields) { return fields; }

// A missing item gives a marker text, so a comparison fails with a readable message instead of
// reading through a null pointer.
QString textOf(QQuickItem *item) {
    return item ? item->property("text").toString() : u"<missing>"_s;
}

class MessageRowTest : public ::testing::Test {
protected:
    RowHarness h;

    // Creation errors are reported here, but null still comes back, so callers assert on it. The
    // width is set before events are processed, so that work queued by creation and resizing has
    // run by the time a test looks at the row.
    QQuickItem *row(const QVariantMap &properties) {
        QQuickItem *made = h.create(u"MessageRow.qml"_s, properties);
        EXPECT_TRUE(made) << h.errors.join(u'\n').toStdString();
        if (made)
            made->setWidth(480);
        QCoreApplication::processEvents();
        return made;
    }
};

// An item that must exist and be visible. With an empty text only its presence is checked, which
// suits items such as a picture or a spinner.
struct Shown {
    QString objectName;
    QString text; // empty: any
};

// One row and what it must draw. The images list is compared whole and in order, so a case that
// leaves it out states that the row asks for no picture.
struct DrawCase {
    const char *name;
    QVariantMap roles;
    QList<Shown> shown;
    QStringList hidden;      // absent or not visible
    QStringList images = {}; // what the row asks to draw
    // When the named component exists the row hosts it in place of the fallback, so the case would
    // look for items that are not drawn and is skipped.
    QString fallbackFor = {}; // a hosted component whose fallback this case checks
};

const QString kVoiceBubble = u"features/attachments/VoiceBubble.qml"_s;

TEST_F(MessageRowTest, DrawsEachKindAndKeepsServiceTextsPlain) {
    const QString hostile = kHostile.toString();
    // Texts derived from numbers: 65'000 ms is 65 seconds and shows as 1:05, 7'000 ms as 0:07, and
    // an upload progress of 0.4 as 40%. A file address is drawn only for the user's own uploading
    // picture; as someone's avatar or in a received image it must not reach the images list.
    const DrawCase cases[] = {
        {"first text of a run by someone else", roles(),
         {{u"textBody"_s, u"hello"_s}, {u"senderName"_s, u"Ava"_s}, {u"rowTime"_s, u"10:24"_s}, {u"senderAvatar"_s, {}}},
         {u"rowHighlight"_s, u"sendingSpinner"_s, u"failedText"_s}},
        {"own edited text in a run",
         roles({{u"mine"_s, true}, {u"showSender"_s, false}, {u"edited"_s, true}}),
         {{u"textBody"_s, u"hello"_s}, {u"rowTime"_s, u"10:24 · Edited"_s}},
         {u"senderName"_s, u"senderAvatar"_s}},
        {"hostile text, name and time",
         roles({{u"text"_s, hostile}, {u"senderName"_s, hostile}, {u"timeText"_s, hostile}}),
         {{u"textBody"_s, hostile}, {u"senderName"_s, hostile}, {u"rowTime"_s, hostile}},
         {}},
        {"a local avatar address from the service",
         roles({{u"senderAvatar"_s, u"file:///etc/passwd"_s}}), {{u"senderAvatar"_s, {}}}, {}},
        {"an avatar", roles({{u"senderAvatar"_s, u"https://cdn.plix.test/ava.png"_s}}), {{u"senderAvatar"_s, {}}}, {},
         {u"https://cdn.plix.test/ava.png"_s}},
        {"hostile quote", roles({{u"quote"_s, QVariantMap{{u"senderName"_s, hostile}, {u"text"_s, hostile},
                                                           {u"state"_s, u"AVAILABLE"_s}}}}),
         {{u"quoteText"_s, hostile}, {u"textBody"_s, u"hello"_s}}, {}},
        {"quote of an unsent message", roles({{u"quote"_s, QVariantMap{{u"senderName"_s, u"Ben"_s},
                                                                        {u"text"_s, u"gone"_s},
                                                                        {u"state"_s, u"RECALLED"_s}}}}),
         {{u"quoteText"_s, u"This message was unsent"_s}}, {}},
        {"quote of a deleted message", roles({{u"quote"_s, QVariantMap{{u"text"_s, u"gone"_s},
                                                                        {u"state"_s, u"UNAVAILABLE"_s}}}}),
         {{u"quoteText"_s, u"This message is unavailable"_s}}, {}},
        {"ready image",
         roles({{u"kind"_s, u"image"_s}, {u"text"_s, hostile},
                {u"media"_s, media({{u"url"_s, u"https://cdn.plix.test/a.jpg"_s}, {u"width"_s, 4000},
                                    {u"height"_s, 3000}, {u"state"_s, u"ready"_s}})}}),
         {{u"imagePicture"_s, {}}}, {u"textBody"_s}, {u"https://cdn.plix.test/a.jpg"_s}},
        {"image the service is processing",
         roles({{u"kind"_s, u"image"_s},
                {u"media"_s, media({{u"width"_s, 600}, {u"height"_s, 800}, {u"state"_s, u"pending"_s}})}}),
         {{u"imageState"_s, u"Processing photo…"_s}}, {}},
        {"image that is gone",
         roles({{u"kind"_s, u"image"_s}, {u"media"_s, media({{u"state"_s, u"unavailable"_s}})}}),
         {{u"imageState"_s, u"Photo unavailable"_s}}, {}},
        {"received image naming a local file",
         roles({{u"kind"_s, u"image"_s}, {u"media"_s, media({{u"url"_s, u"file:///etc/passwd"_s}})}}),
         {{u"imageState"_s, u"Photo unavailable"_s}}, {}},
        {"video",
         roles({{u"kind"_s, u"video"_s},
                {u"media"_s, media({{u"url"_s, u"https://cdn.plix.test/v.mp4"_s},
                                    {u"thumbnailUrl"_s, u"https://cdn.plix.test/v.jpg"_s}, {u"durationMs"_s, 65'000},
                                    {u"width"_s, 1920}, {u"height"_s, 1080}})}}),
         {{u"videoDuration"_s, u"1:05"_s}, {u"playMark"_s, {}}}, {}, {u"https://cdn.plix.test/v.jpg"_s}},
        {"voice without its player",
         roles({{u"kind"_s, u"voice"_s}, {u"media"_s, media({{u"url"_s, u"https://cdn.plix.test/v.m4a"_s},
                                                             {u"durationMs"_s, 7'000}})}}),
         {{u"voiceFallback"_s, {}}, {u"voiceDuration"_s, u"0:07"_s}}, {}, {}, kVoiceBubble},
        {"sticker", roles({{u"kind"_s, u"sticker"_s}, {u"media"_s, media({{u"url"_s, u"https://cdn.plix.test/s.webp"_s}})}}),
         {{u"stickerPicture"_s, {}}}, {}, {u"https://cdn.plix.test/s.webp"_s}},
        {"card without its renderer", roles({{u"kind"_s, u"card"_s}, {u"text"_s, hostile}}),
         {{u"cardFallbackText"_s, hostile}}, {}},
        {"card with no text", roles({{u"kind"_s, u"card"_s}, {u"text"_s, u""_s}}),
         {{u"cardFallbackText"_s, u"[Card]"_s}}, {}},
        {"unsupported kind", roles({{u"kind"_s, u"poll"_s}, {u"text"_s, hostile}}),
         {{u"unsupportedNote"_s, u"This message can't be shown in this version"_s}}, {}},
        {"system line", roles({{u"kind"_s, u"system"_s}, {u"text"_s, hostile}}),
         {{u"systemText"_s, hostile}}, {u"bubble"_s, u"senderName"_s, u"rowTime"_s}},
        {"someone's unsent message", roles({{u"kind"_s, u"recalled"_s}, {u"senderName"_s, hostile}}),
         {{u"recalledText"_s, isolated(hostile) + u" unsent a message"_s}}, {u"bubble"_s}},
        {"own unsent message", roles({{u"kind"_s, u"recalled"_s}, {u"mine"_s, true}}),
         {{u"recalledText"_s, u"You unsent a message"_s}}, {u"bubble"_s}},
        {"unread divider", roles({{u"kind"_s, u"divider"_s}, {u"text"_s, u""_s}}),
         {{u"dividerLabel"_s, u"New messages"_s}}, {u"bubble"_s}},
        {"time label", roles({{u"kind"_s, u"timeLabel"_s}, {u"text"_s, hostile}}),
         {{u"timeLabel"_s, hostile}}, {u"bubble"_s, u"rowTime"_s}},
        {"jump target", roles({{u"highlighted"_s, true}}), {{u"rowHighlight"_s, {}}}, {}},
        {"sending", roles({{u"mine"_s, true}, {u"sendState"_s, u"sending"_s}, {u"clientMessageId"_s, u"c1"_s}}),
         {{u"sendingSpinner"_s, {}}}, {u"failedText"_s, u"uploadText"_s}},
        {"failed, retryable", roles({{u"mine"_s, true}, {u"sendState"_s, u"failed"_s}, {u"retryable"_s, true}}),
         {{u"failedText"_s, u"Not sent"_s}, {u"retryButton"_s, {}}}, {u"sendingSpinner"_s}},
        {"failed for good", roles({{u"mine"_s, true}, {u"sendState"_s, u"failed"_s}}),
         {{u"failedText"_s, u"Not sent"_s}}, {u"retryButton"_s}},
        {"own picture uploading",
         roles({{u"kind"_s, u"image"_s}, {u"mine"_s, true}, {u"sendState"_s, u"uploading"_s},
                {u"uploadProgress"_s, 0.4},
                {u"media"_s, media({{u"url"_s, u"file:///nonexistent/plix-row-test.jpg"_s}, {u"width"_s, 100},
                                    {u"height"_s, 100}})}}),
         {{u"uploadText"_s, u"Uploading 40%"_s}, {u"uploadBar"_s, {}}}, {u"sendingSpinner"_s},
         {u"file:///nonexistent/plix-row-test.jpg"_s}},
    };
    for (const DrawCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.fallbackFor.isEmpty() && hostedComponentExists(c.fallbackFor))
            continue;
        QQuickItem *made = row(c.roles);
        ASSERT_TRUE(made);
        // Lookup is an ASSERT because the lines after it use the item; visibility and text are
        // EXPECTs, so one run reports all the mismatches of a case that was found.
        for (const Shown &shown : c.shown) {
            QQuickItem *item = findNamed(made, shown.objectName);
            ASSERT_TRUE(item) << shown.objectName.toStdString();
            EXPECT_TRUE(item->isVisible()) << shown.objectName.toStdString();
            if (!shown.text.isEmpty()) {
                EXPECT_EQ(textOf(item), shown.text) << shown.objectName.toStdString();
            }
        }
        for (const QString &name : c.hidden) {
            QQuickItem *item = findNamed(made, name);
            // Passes for an item that was never built as well as for one that is hidden, so the
            // row may choose either way.
            EXPECT_TRUE(!item || !item->isVisible()) << name.toStdString();
        }
        EXPECT_EQ(imageSources(made), c.images);
        // No kind in this table may draw rich text, even when its text contains markup; Markdown
        // has a test of its own.
        EXPECT_EQ(richTextItems(made), QStringList());
        // A row of height zero would still pass the visibility checks above, yet take no room in
        // the list.
        EXPECT_GT(made->height(), 0);
        // Only the row's web addresses are fetched; local files never pass the network.
        QStringList web;
        // Keeps only the addresses that should reach the network. For the uploading picture the
        // images list has one file address and this list stays empty.
        for (const QString &image : c.images)
            if (image.startsWith(u"https:"_s))
                web << image;
        // Loading is asynchronous, so the request may come after the row is built. The lists must
        // be equal, so an extra request fails the case as much as a missing one.
        EXPECT_TRUE(plix::test::waitUntil([&] { return h.network().requested() == web; }, 5'000))
            << h.network().requested().join(u' ').toStdString();
        // Requests add up in the harness, and the next case compares the whole list, so it has to
        // start empty.
        h.network().clear();
        delete made;
    }
}

// A picture's box has the picture's shape before anything is loaded, and a
// picture that cannot be fetched says so in the same box.
TEST_F(MessageRowTest, PictureKeepsItsBoxWhileLoadingAndWhenItFails) {
    QQuickItem *made = row(roles({{u"kind"_s, u"image"_s},
                                  {u"media"_s, media({{u"url"_s, u"https://cdn.plix.test/tall.jpg"_s},
                                                      {u"width"_s, 3000}, {u"height"_s, 4000}})}}));
    ASSERT_TRUE(made);
    QQuickItem *picture = findNamed(made, u"imagePicture"_s);
    ASSERT_TRUE(picture);
    // The box keeps the 3:4 shape of the 3000 by 4000 picture, as 180 / 240 and 3000 / 4000 are
    // both 0.75. It is checked before the load ends, so it can only come from the width and height
    // in the media role.
    EXPECT_EQ(picture->size(), QSizeF(180, 240));
    // Applies the orientation stored in the picture's metadata; without it a photo taken sideways
    // would be drawn sideways.
    EXPECT_TRUE(picture->property("autoTransform").toBool());
    // Decoding happens off the interface thread, so a large picture does not stall scrolling.
    EXPECT_TRUE(picture->property("asynchronous").toBool());
    // A bound on the decoded width, 720 pixels, so the 3000 pixel wide original is not held in
    // memory at full size.
    EXPECT_LE(picture->property("sourceSize").toSize().width(), 360 * 2);
    // Taken before the load fails and compared at the end: a row that changed height then would
    // shift the messages around it.
    const qreal before = made->height();
    ASSERT_TRUE(plix::test::waitUntil([&] {
        QQuickItem *state = findNamed(made, u"imageState"_s);
        return state && state->isVisible();
    }, 5'000));
    EXPECT_EQ(textOf(findNamed(made, u"imageState"_s)), u"Photo unavailable"_s);
    // The same picture item is measured again, so the failure text has to fit in the box and not
    // resize it.
    EXPECT_EQ(picture->size(), QSizeF(180, 240));
    EXPECT_EQ(made->height(), before);
}

// A ready picture that failed to load offers a tap to ask for it again, as
// long as the screen offers retries and has not said they are spent.
TEST_F(MessageRowTest, APictureThatFailedToLoadOffersARetryUntilItIsSpent) {
    QVariantMap properties = roles({{u"kind"_s, u"image"_s}, {u"messageId"_s, u"m10"_s},
                                    {u"media"_s, media({{u"url"_s, u"https://cdn.plix.test/broken.jpg"_s},
                                                        {u"width"_s, 40}, {u"height"_s, 30}})}});
    // Not one of the roles: the screen sets it on the row to say that it can handle a retry.
    properties.insert(u"mediaRetryOffered"_s, true);
    QQuickItem *made = row(properties);
    ASSERT_TRUE(made);
    QSignalSpy asked(made, SIGNAL(mediaRetryRequested(QString)));
    QSignalSpy opened(made, SIGNAL(mediaOpened(QString)));
    // Waits for the exact wording and not just for a visible label, because the row uses the same
    // label for its other picture states.
    ASSERT_TRUE(plix::test::waitUntil([&] {
        QQuickItem *state = findNamed(made, u"imageState"_s);
        return state && state->isVisible() && textOf(state) == u"Photo didn't load. Tap to try again"_s;
    }, 5'000));
    QQuickItem *tap = findNamed(made, u"imageTap"_s);
    ASSERT_TRUE(tap);
    // Worked out once and used again for the second click. That works because the box stays in
    // place when its text changes.
    const QPoint centre = tap->mapToScene(QPointF(tap->width() / 2, tap->height() / 2)).toPoint();
    QTest::mouseClick(&h.view(), Qt::LeftButton, {}, centre);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toString(), u"m10"_s);
    // The same tap area serves opening and retrying, so the test watches both signals to see that
    // a failed picture triggers only one of them.
    EXPECT_TRUE(opened.isEmpty()) << "the tap retries instead of opening";

    // The screen says this opening's tries are spent: the picture just says it is unavailable.
    const QVariant spent = QVariantMap{{u"requested"_s, true}, {u"exhausted"_s, true}};
    // The screen's answer to a retry request comes back as a map. Its exhausted flag takes the
    // offer away, even though mediaRetryOffered is still true on the row.
    QMetaObject::invokeMethod(made, "mediaRetried", Q_ARG(QVariant, spent));
    ASSERT_TRUE(plix::test::waitUntil([&] {
        QQuickItem *state = findNamed(made, u"imageState"_s);
        return state && textOf(state) == u"Photo unavailable"_s;
    }, 5'000));
    // A tap after the tries are spent must add no request, so the count stays at the one from the
    // first click.
    QTest::mouseClick(&h.view(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(asked.size(), 1);
    delete made;
}

TEST_F(MessageRowTest, MarkdownIsTheOnlyRichText) {
    // The image tag is escaped, so in rich text it is plain words to be read. That is why
    // imageSources must be empty although the text mentions an image.
    const QString html = u"<p>Hi <strong>reef</strong> &lt;img src=file:///etc/passwd&gt;</p>"_s;
    QQuickItem *made = row(roles({{u"kind"_s, u"markdown"_s}, {u"text"_s, html}}));
    ASSERT_TRUE(made);
    ASSERT_TRUE(findNamed(made, u"markdownBody"_s));
    // Entries have the form name, colon, text. Comparing the whole list shows that no other item
    // of the row, such as the sender's name, is drawn as rich text.
    EXPECT_EQ(richTextItems(made), QStringList{u"markdownBody: "_s + html});
    EXPECT_EQ(imageSources(made), QStringList());
    delete made;

    // Rich text that is not the Markdown rendering's fetches nothing.
    made = row(roles({{u"kind"_s, u"markdown"_s},
                      {u"text"_s, u"<p>x<img src=\"https://evil.plix.test/x.png\"></p>"
                                  u"<link rel=\"stylesheet\" href=\"https://evil.plix.test/s.css\">"_s}}));
    ASSERT_TRUE(made);
    // Nothing is expected to happen, so there is no condition to wait for. The row gets two rounds
    // in which a fetch could start before the request list is read.
    h.settle();
    h.settle();
    EXPECT_EQ(h.network().requested(), QStringList());
    // Only the words are left: the image and the stylesheet link are gone from the body's text,
    // not merely left unloaded.
    EXPECT_EQ(textOf(findNamed(made, u"markdownBody"_s)), u"x"_s);
    delete made;
}

// The point inside `item` where its text shows a link, found as a pointer would.
std::optional<QPointF> linkPoint(QQuickItem *item) {
    for (qreal y = 2; y < item->height(); y += 3) {
        for (qreal x = 1; x < item->width(); x += 3) {
            QString link;
            // linkAt belongs to Qt's text items and has typed parameters, so the arguments go as
            // qreal and QString and not as QVariant.
            QMetaObject::invokeMethod(item, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x), Q_ARG(qreal, y));
            if (!link.isEmpty())
                return QPointF(x, y);
        }
    }
    return std::nullopt;
}

// Links of a plain text and of Markdown go to the row's signal; the row
// opens nothing by itself.
TEST_F(MessageRowTest, LinksGoToTheScreen) {
    struct Case {
        QString text;
        QString linkText; // a piece of the shown text inside the link
        QString url;
    };
    // An empty url means that the click must give no signal. The same text is used twice, clicked
    // once on the link and once on the word before it, so the link must cover only its own
    // characters; the last case has schemes that must not become links.
    const Case cases[] = {
        {u"look https://plix.test/reef now"_s, u"reef"_s, u"https://plix.test/reef"_s},
        {u"look https://plix.test/reef now"_s, u"look"_s, u""_s},
        {u"javascript:alert(1) file:///etc/passwd"_s, u"alert"_s, u""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.linkText.toStdString());
        QQuickItem *made = row(roles({{u"text"_s, c.text}}));
        ASSERT_TRUE(made);
        QSignalSpy links(made, SIGNAL(linkActivated(QString)));
        QQuickItem *body = findNamed(made, u"textBody"_s);
        ASSERT_TRUE(body);
        // One past the start of the piece, so the point falls inside it and not on its edge. In
        // the first case "reef" starts at 23, so the position is 24, between the r and the first
        // e.
        const int at = int(c.text.indexOf(c.linkText)) + 1;
        QRectF glyph;
        QMetaObject::invokeMethod(body, "positionToRectangle", Q_RETURN_ARG(QRectF, glyph), Q_ARG(int, at));
        // positionToRectangle gives the thin rectangle of a text cursor, which lies between two
        // characters. Moving 2 pixels to the right puts the click on the character that follows.
        const QPointF point = body->mapToScene(glyph.center() + QPointF(2, 0));
        QTest::mouseClick(&h.view(), Qt::LeftButton, {}, point.toPoint());
        // Lets queued work run before the count is read, which matters most where no signal is
        // expected.
        QCoreApplication::processEvents();
        if (c.url.isEmpty()) {
            EXPECT_EQ(links.size(), 0);
        } else {
            ASSERT_EQ(links.size(), 1);
            EXPECT_EQ(links.first().first().toString(), c.url);
        }
        delete made;
    }

    QQuickItem *made = row(roles({{u"kind"_s, u"markdown"_s},
                                  {u"text"_s, u"<p>see <a href=\"https://plix.test/map\">the map</a></p>"_s}}));
    ASSERT_TRUE(made);
    QSignalSpy links(made, SIGNAL(linkActivated(QString)));
    QQuickItem *body = findNamed(made, u"markdownBody"_s);
    ASSERT_TRUE(body);
    // Positions in the HTML source do not match positions in the shown text, so the link is
    // searched for by point here and not by character index.
    const auto point = linkPoint(body);
    ASSERT_TRUE(point);
    QTest::mouseClick(&h.view(), Qt::LeftButton, {}, body->mapToScene(*point).toPoint());
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first().first().toString(), u"https://plix.test/map"_s);
    delete made;
}

// A text without links is drawn as a plain text until the pointer comes
// over it, then becomes selectable in place: same text, same size.
TEST_F(MessageRowTest, TextBecomesSelectableUnderThePointer) {
    // Long enough to wrap, because a difference in line breaking between the two text items would
    // show in the height.
    const QString text = u"A long message about the tide tables that wraps over more than one line of the bubble"_s;
    QQuickItem *made = row(roles({{u"text"_s, text}}));
    ASSERT_TRUE(made);
    h.settle();
    QQuickItem *drawn = findNamed(made, u"textBody"_s);
    ASSERT_TRUE(drawn);
    // Checked by class name, since both forms carry the object name "textBody" and cannot be told
    // apart by lookup.
    EXPECT_TRUE(drawn->inherits("QQuickText"));
    // Sizes are copied now because the swap puts another item in place of this one, after which
    // the old pointer must not be used.
    const QSizeF size = drawn->size();
    const qreal rowHeight = made->height();
    QTest::mouseMove(&h.view(), drawn->mapToScene(QPointF(10, 10)).toPoint());
    // Looks the item up on each try, since the item changes while waiting.
    ASSERT_TRUE(plix::test::waitUntil([&] { return findNamed(made, u"textBody"_s)->inherits("QQuickTextEdit"); }, 2'000));
    QQuickItem *editable = findNamed(made, u"textBody"_s);
    EXPECT_TRUE(editable->property("selectByMouse").toBool());
    // Zero is plain text. The default of a text editor could differ, and a message must not turn
    // into markup just because the pointer came over it.
    EXPECT_EQ(editable->property("textFormat").toInt(), 0);
    QString shown;
    // Reads the characters the editor really holds, from 0 to its length, and not the text
    // property that was assigned to it.
    QMetaObject::invokeMethod(editable, "getText", Q_RETURN_ARG(QString, shown), Q_ARG(int, 0),
                              Q_ARG(int, editable->property("length").toInt()));
    EXPECT_EQ(shown, text);
    // One pixel of tolerance, as the two kinds of text item may round their measures differently.
    EXPECT_NEAR(editable->width(), size.width(), 1.0);
    EXPECT_NEAR(editable->height(), size.height(), 1.0);
    EXPECT_NEAR(made->height(), rowHeight, 1.0);
    // Recycled for the next message, it is drawn again.
    made->setProperty("text", u"next"_s);
    // Checked without waiting: the change of text itself must bring back the drawn form, even
    // though the pointer has not moved away.
    EXPECT_TRUE(findNamed(made, u"textBody"_s)->inherits("QQuickText"));
    delete made;
}

// The menu opens by a right click and by the Menu key or Shift+F10 on the
// focused row, at a point in the window; line kinds other than an unsent
// message have none.
TEST_F(MessageRowTest, MenuRequestsByPointerAndKeyboard) {
    QQuickItem *made = row(roles({{u"messageId"_s, u"m42"_s}}));
    ASSERT_TRUE(made);
    // Moves the row away from the top so that row and window coordinates differ. A click at (30,
    // 10) in the row must be reported as (30, 110).
    made->setY(100);
    QSignalSpy menus(made, SIGNAL(menuRequested(QString, QPointF)));
    QTest::mouseClick(&h.view(), Qt::RightButton, {}, made->mapToScene(QPointF(30, 10)).toPoint());
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0][0].toString(), u"m42"_s);
    EXPECT_EQ(menus[0][1].toPointF(), QPointF(30, 110));

    // The keys go to the window and reach only the item with active focus, so the row takes it
    // first.
    made->forceActiveFocus();
    ASSERT_TRUE(made->hasActiveFocus());
    QTest::keyClick(&h.view(), Qt::Key_Menu);
    QTest::keyClick(&h.view(), Qt::Key_F10, Qt::ShiftModifier);
    // F10 without Shift must do nothing. With one request from the mouse and one each from Menu
    // and Shift+F10, the total is 3 and not 4.
    QTest::keyClick(&h.view(), Qt::Key_F10);
    ASSERT_EQ(menus.size(), 3);
    // Brings the bubble into window coordinates, the ones the signal reports, so that the two can
    // be compared.
    const QRectF bubble = findNamed(made, u"bubble"_s)->mapRectToScene(
        QRectF(0, 0, findNamed(made, u"bubble"_s)->width(), findNamed(made, u"bubble"_s)->height()));
    EXPECT_TRUE(bubble.contains(menus[1][1].toPointF())) << "at the bubble";
    // Both keys must open the menu at the same place, since neither has a pointer position to go
    // by.
    EXPECT_EQ(menus[2][1].toPointF(), menus[1][1].toPointF());
    delete made;

    for (const char *kind : {"system", "divider", "timeLabel"}) {
        QQuickItem *line = row(roles({{u"kind"_s, QString::fromLatin1(kind)}}));
        QSignalSpy none(line, SIGNAL(menuRequested(QString, QPointF)));
        QTest::mouseClick(&h.view(), Qt::RightButton, {}, line->mapToScene(QPointF(240, 10)).toPoint());
        EXPECT_EQ(none.size(), 0) << kind;
        // These lines offer no action, so the Tab key should pass over them.
        EXPECT_FALSE(line->activeFocusOnTab()) << kind;
        delete line;
    }
}

// Media, voice and retry reach the screen with the row's ids.
TEST_F(MessageRowTest, ActionsCarryTheRowsIds) {
    // The picture has to be a real file, because its case waits until the image is loaded. The
    // directory is removed when this object goes, so it is declared ahead of the rows that read
    // from it.
    QTemporaryDir dir;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(dir.filePath(u"sent.png"_s)));
    // A file address is accepted here because the message is still being sent. The drawing test
    // shows the other side: a received image naming a local file counts as unavailable.
    const QString local = QUrl::fromLocalFile(dir.filePath(u"sent.png"_s)).toString();

    struct Case {
        QVariantMap roles;
        QString target;
        const char *signal;
        // Media and voice report messageId. Retry and cancel report clientMessageId, as their rows
        // have an empty messageId: a message that has not been sent has only the client's id.
        QString id;
    };
    // The video and voice cases have no url, so their play controls must report the id whether or
    // not there is anything to play yet.
    const Case cases[] = {
        {roles({{u"kind"_s, u"image"_s}, {u"messageId"_s, u"m7"_s}, {u"sendState"_s, u"sending"_s},
                {u"media"_s, media({{u"url"_s, local}, {u"width"_s, 40}, {u"height"_s, 30}})}}),
         u"imagePicture"_s, SIGNAL(mediaOpened(QString)), u"m7"_s},
        {roles({{u"kind"_s, u"video"_s}, {u"messageId"_s, u"m8"_s},
                {u"media"_s, media({{u"durationMs"_s, 1000}})}}),
         u"playMark"_s, SIGNAL(mediaOpened(QString)), u"m8"_s},
        {roles({{u"kind"_s, u"voice"_s}, {u"messageId"_s, u"m9"_s}, {u"media"_s, media({{u"durationMs"_s, 3000}})}}),
         u"voiceDuration"_s, SIGNAL(voicePlayRequested(QString)), u"m9"_s},
        {roles({{u"mine"_s, true}, {u"sendState"_s, u"failed"_s}, {u"retryable"_s, true},
                {u"messageId"_s, u""_s}, {u"clientMessageId"_s, u"c-5"_s}}),
         u"retryButton"_s, SIGNAL(retryRequested(QString)), u"c-5"_s},
        {roles({{u"mine"_s, true}, {u"kind"_s, u"voice"_s}, {u"sendState"_s, u"uploading"_s},
                {u"uploadProgress"_s, 0.4}, {u"messageId"_s, u""_s}, {u"clientMessageId"_s, u"c-6"_s},
                {u"media"_s, media({{u"durationMs"_s, 3000}})}}),
         u"cancelUploadButton"_s, SIGNAL(cancelUploadRequested(QString)), u"c-6"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signal);
        if (c.target == u"voiceDuration" && hostedComponentExists(kVoiceBubble))
            continue; // the voice bubble's own play control is the attachments'
        QQuickItem *made = row(c.roles);
        ASSERT_TRUE(made);
        QSignalSpy spy(made, c.signal);
        QQuickItem *target = findNamed(made, c.target);
        ASSERT_TRUE(target && target->isVisible());
        if (c.target == u"imagePicture") {
            // Status 1 is Image.Ready. The click has to meet a loaded picture, since the same spot
            // serves another purpose when loading has failed.
            ASSERT_TRUE(plix::test::waitUntil([&] { return target->property("status").toInt() == 1; }, 5'000));
        }
        // Clicks the middle of the target through the window, so an item lying over it would take
        // the click and fail the case.
        QTest::mouseClick(&h.view(), Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        ASSERT_EQ(spy.size(), 1);
        EXPECT_EQ(spy[0][0].toString(), c.id);
        delete made;
    }
}

TEST_F(MessageRowTest, ScreenReadersHearSenderTimeAndText) {
    struct Case {
        QVariantMap roles;
        QString spoken;
    };
    // The pattern is sender, time, then content. An empty time drops its comma too, as in "You:
    // hello (Sending)". Kinds with no words of their own get a label in brackets, Markdown is read
    // without its tags, and system lines and time labels are read as they stand, without a sender.
    const Case cases[] = {
        {roles(), u"Ava, 10:24: hello"_s},
        {roles({{u"mine"_s, true}}), u"You, 10:24: hello"_s},
        {roles({{u"kind"_s, u"markdown"_s}, {u"text"_s, u"<p>Hi <strong>reef</strong></p>"_s}}),
         u"Ava, 10:24: Hi reef"_s},
        {roles({{u"kind"_s, u"image"_s}, {u"media"_s, media({{u"state"_s, u"pending"_s}})}}),
         u"Ava, 10:24: [Photo]"_s},
        {roles({{u"kind"_s, u"voice"_s}}), u"Ava, 10:24: [Voice message]"_s},
        {roles({{u"kind"_s, u"recalled"_s}, {u"mine"_s, true}}), u"You, 10:24: You unsent a message"_s},
        {roles({{u"kind"_s, u"timeLabel"_s}, {u"text"_s, u"Yesterday"_s}}), u"Yesterday"_s},
        {roles({{u"mine"_s, true}, {u"timeText"_s, u""_s}, {u"sendState"_s, u"sending"_s}}), u"You: hello (Sending)"_s},
        {roles({{u"mine"_s, true}, {u"timeText"_s, u""_s}, {u"sendState"_s, u"failed"_s}}), u"You: hello (Not sent)"_s},
        {roles({{u"kind"_s, u"system"_s}, {u"text"_s, u"Ben joined"_s}}), u"Ben joined"_s},
    };
    for (const Case &c : cases) {
        QQuickItem *made = row(c.roles);
        ASSERT_TRUE(made);
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(made);
        // Qt has no accessible object for an item that declares no accessibility, so null here
        // means that the row would be silent.
        ASSERT_TRUE(spoken);
        EXPECT_EQ(spoken->text(QAccessible::Name), c.spoken);
        delete made;
    }
}

// A new display language re-labels the rows in place.
TEST_F(MessageRowTest, TextsFollowTheDisplayLanguage) {
    // Three rows exist at the same time, covering a whole sentence, a default label and a text put
    // together from the time and a suffix; one language change must reach them all.
    QQuickItem *unsent = row(roles({{u"kind"_s, u"recalled"_s}, {u"mine"_s, true}}));
    QQuickItem *divider = row(roles({{u"kind"_s, u"divider"_s}, {u"text"_s, u""_s}}));
    QQuickItem *edited = row(roles({{u"edited"_s, true}}));
    ASSERT_TRUE(unsent && divider && edited);
    QQuickItem *unsentText = findNamed(unsent, u"recalledText"_s);
    EXPECT_EQ(textOf(unsentText), u"You unsent a message"_s);
    h.root().locale().setLanguage(u"zh-CN"_s);
    // Compares the item itself and not its text: a rebuilt item would have the right words but
    // lose its state, and the whole list would be built again on a language change.
    EXPECT_EQ(findNamed(unsent, u"recalledText"_s), unsentText) << "re-labelled, not rebuilt";
    EXPECT_EQ(textOf(unsentText), u"你撤回了一条消息"_s);
    EXPECT_EQ(textOf(findNamed(divider, u"dividerLabel"_s)), u"新消息"_s);
    EXPECT_EQ(textOf(findNamed(edited, u"rowTime"_s)), u"10:24 · 已编辑"_s);
    // Back to English, the language the other expected texts are written in.
    h.root().locale().setLanguage(u"en-US"_s);
    delete unsent;
    delete divider;
    delete edited;
}

// The spinner turns only while its row is shown (a pooled row is hidden).
TEST_F(MessageRowTest, SpinnerRunsOnlyWhileShown) {
    QQuickItem *made = row(roles({{u"mine"_s, true}, {u"sendState"_s, u"sending"_s}}));
    ASSERT_TRUE(made);
    // The spin is found as a plain QObject and not through findNamed, which returns visual items.
    // The guarded pointer turns null if the row destroys the spinner with its indicator.
    QPointer<QObject> spin = made->findChild<QObject *>(u"sendingSpin"_s);
    ASSERT_TRUE(spin);
    EXPECT_TRUE(spin->property("running").toBool());
    // Visibility alone must stop it, with sendState still "sending"; an animation left running in
    // a hidden row would keep the window redrawing.
    made->setVisible(false);
    EXPECT_FALSE(spin->property("running").toBool());
    // Shown again before the state is cleared, so that it is the end of sending and not the hidden
    // row that stops the spinner.
    made->setVisible(true);
    made->setProperty("sendState", u""_s);
    EXPECT_TRUE(!spin || !spin->property("running").toBool());
    delete made;
}

// A random sticker asks the open chat once whether to play its animation:
// granted, it plays the animation; refused (already played), or for a
// catalog sticker, the still picture shows and nothing plays.
TEST_F(MessageRowTest, ARandomStickerPlaysItsAnimationOnlyWhenTheChatGrantsIt) {
    // Stands in for the chat. It notes each id it is asked about and grants "m1" once: a granted
    // id is taken off the list, so the second question about it gets false.
    QQuickItem *chat = h.createFromText("import QtQuick\n"
                                        "Item {\n"
                                        "  property var asked: []\n"
                                        "  property var granted: ['m1']\n"
                                        "  function consumePlayOnce(id) {\n"
                                        "    asked = asked.concat([id])\n"
                                        "    const at = granted.indexOf(id)\n"
                                        "    if (at < 0) return false\n"
                                        "    granted = granted.filter(g => g !== id)\n"
                                        "    return true\n"
                                        "  }\n"
                                        "}\n");
    ASSERT_TRUE(chat) << h.errors.join(u'\n').toStdString();
    // For a random sticker, url is the animation and thumbnailUrl the still picture of its result,
    // so the address that is drawn tells which of the two the row chose.
    const QVariantMap random = media({{u"url"_s, u"https://cdn.plix.test/dice.gif"_s},
                                      {u"thumbnailUrl"_s, u"https://cdn.plix.test/dice-5.png"_s},
                                      {u"random"_s, true}});
    // The chat goes in as a QObject pointer inside a QVariant, which QML can call functions on.
    // The id defaults to "m1", so two stickers made without an id stand for the same message.
    const auto sticker = [&](const QVariantMap &m, const QString &id = u"m1"_s) {
        QVariantMap r = roles({{u"kind"_s, u"sticker"_s}, {u"media"_s, m}, {u"messageId"_s, id}});
        r.insert(u"playOnce"_s, QVariant::fromValue<QObject *>(chat));
        return row(r);
    };
    QQuickItem *first = sticker(random);
    ASSERT_TRUE(first);
    // The first row must have asked and used up the grant before the second one is made; otherwise
    // it would be unclear which of them got it.
    h.settle();
    EXPECT_TRUE(h.network().requested().contains(u"https://cdn.plix.test/dice.gif"_s)) << "the animation plays";
    // Another row for the same message, as when it is scrolled away and back. The grant is gone,
    // so this row has to show the still picture.
    QQuickItem *again = sticker(random);
    ASSERT_TRUE(again);
    QQuickItem *catalog = sticker(media({{u"url"_s, u"https://cdn.plix.test/cat.webp"_s}}), u"m2"_s);
    ASSERT_TRUE(catalog);
    h.settle();
    EXPECT_TRUE(chat->property("asked").toStringList().contains(u"m1"_s));
    EXPECT_FALSE(chat->property("asked").toStringList().contains(u"m2"_s)) << "catalog stickers never ask";
    QQuickItem *still = findNamed(again, u"stickerPicture"_s);
    ASSERT_TRUE(still);
    EXPECT_TRUE(still->isVisible());
    EXPECT_EQ(still->property("source").toUrl(), QUrl(u"https://cdn.plix.test/dice-5.png"_s)) << "the result's still";
    // The animation must not exist at all; a hidden one could still load its file or run.
    EXPECT_FALSE(findNamed(again, u"stickerAnimation"_s));
    // The rows go before the chat they hold a pointer to.
    delete first;
    delete again;
    delete catalog;
    delete chat;
}

// A recycled row keeps its content items while the kind stays, and shows
// the next message's content, not the last one's.
TEST_F(MessageRowTest, RecycledRowsFollowTheirNewRoles) {
    QQuickItem *made = row(roles({{u"text"_s, u"first"_s}}));
    ASSERT_TRUE(made);
    QQuickItem *body = findNamed(made, u"textBody"_s);
    ASSERT_TRUE(body);
    // Properties are set on the living row, as a view does on reuse. The kind stays the same, so
    // the content item must stay too and only take the new values.
    made->setProperty("text", u"second"_s);
    made->setProperty("senderName", u"Ben"_s);
    made->setProperty("edited", true);
    EXPECT_EQ(findNamed(made, u"textBody"_s), body);
    EXPECT_EQ(textOf(body), u"second"_s);
    EXPECT_EQ(textOf(findNamed(made, u"senderName"_s)), u"Ben"_s);
    EXPECT_EQ(textOf(findNamed(made, u"rowTime"_s)), u"10:24 · Edited"_s);

    // The kind changes before the media, so for a moment the row is a video with empty media and
    // has to bear that. The old text item must be gone straight away, not after a later event.
    made->setProperty("kind", u"video"_s);
    made->setProperty("media", QVariantMap{{u"durationMs"_s, 2'000}});
    EXPECT_FALSE(findNamed(made, u"textBody"_s));
    EXPECT_EQ(textOf(findNamed(made, u"videoDuration"_s)), u"0:02"_s);
    // The kind stays and only the media changes: 9'000 ms must replace the 0:02 of the message
    // before with 0:09, so the duration has to follow the role and not be read once at creation.
    made->setProperty("media", QVariantMap{{u"durationMs"_s, 9'000}});
    EXPECT_EQ(textOf(findNamed(made, u"videoDuration"_s)), u"0:09"_s);
    delete made;
}

} // namespace
