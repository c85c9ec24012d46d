// The text helpers behind the rows: which parts of a plain text are web
// links, what a screen reader hears of rich text, lengths, picture boxes and
// which addresses a row may load.
#include "app/features/chat/rows/row_text.h"
#include "app/features/chat/rows/web_links.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::findWebLinks;
using plix::app::RowText;

// Each text is checked three ways: the spans cut out of it, the list of links in order, and the
// yes or no of hasWebLink, which must agree with that list.
TEST(WebLinks, FoundOnlyForWebAddressesStartingAWord) {
    struct Case {
        QString text;
        QStringList links;
    };
    // In the bracket case the link starts at 4 and runs 19 characters, stopping before ")" because
    // its "(" stands outside the link. "Reef_(coral)" opens the bracket inside the link and so
    // keeps it, losing only the comma after it.
    const Case cases[] = {
        {u"see https://plix.test/a"_s, {u"https://plix.test/a"_s}},
        {u"HTTP://Plix.test/A?b=1#c"_s, {u"HTTP://Plix.test/A?b=1#c"_s}},
        // Sentence punctuation and an unopened bracket close the link.
        {u"(at https://plix.test/a). Then"_s, {u"https://plix.test/a"_s}},
        {u"https://en.plix.test/wiki/Reef_(coral), nice"_s, {u"https://en.plix.test/wiki/Reef_(coral)"_s}},
        {u"two: http://a.test, https://b.test!"_s, {u"http://a.test"_s, u"https://b.test"_s}},
        {u"http://a.test\nhttps://b.test"_s, {u"http://a.test"_s, u"https://b.test"_s}},
        // Han text runs into a link with no space; an ideographic full stop ends it.
        {u"链接https://plix.test。好"_s, {u"https://plix.test"_s}},
        {u"<https://plix.test/x>"_s, {u"https://plix.test/x"_s}},
        // Other schemes, a bare scheme, no host, and a scheme inside a word stay text.
        {u"ftp://plix.test file:///etc/passwd javascript:alert(1)"_s, {}},
        {u"https:// and http:///path"_s, {}},
        {u"xhttps://plix.test"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QStringList found;
        for (const auto &link : findWebLinks(c.text)) {
            EXPECT_EQ(c.text.mid(link.start, link.length), link.url);
            found << link.url;
        }
        EXPECT_EQ(found, c.links);
        EXPECT_EQ(RowText::hasWebLink(c.text), !c.links.isEmpty());
    }
}

TEST(WebLinks, LinkUnderACursorPosition) {
    // The link is 17 characters long from position 3, so it covers 3 to 19. Its start belongs to
    // it and position 20, the space after it, does not.
    const QString text = u"go https://plix.test now"_s;
    EXPECT_EQ(RowText::webLinkAt(text, 2), u""_s);
    EXPECT_EQ(RowText::webLinkAt(text, 3), u"https://plix.test"_s);
    EXPECT_EQ(RowText::webLinkAt(text, 19), u"https://plix.test"_s);
    EXPECT_EQ(RowText::webLinkAt(text, 20), u""_s);
}

TEST(RowText, RichTextReadsAsItsWords) {
    struct Case {
        QString html;
        QString plain;
    };
    // A block boundary reads as one space, with none left at the end. Entities are decoded once,
    // so "&lt;b&gt;" is heard as the characters <b> and not taken for a tag. A link reads as its
    // label, without the address.
    const Case cases[] = {
        {u"<p>Hello <strong>reef</strong></p>"_s, u"Hello reef"_s},
        {u"<p>one</p><p>two</p>"_s, u"one two"_s},
        {u"<ul><li>a</li><li>b</li></ul>"_s, u"a b"_s},
        {u"<p>&lt;b&gt;x&lt;/b&gt; &amp; &quot;q&quot; &#39;s</p>"_s, u"<b>x</b> & \"q\" 's"_s},
        {u"<p><a href=\"https://plix.test\">site</a></p>"_s, u"site"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RowText::plainFromHtml(c.html), c.plain) << c.html.toStdString();
}

// What the Markdown rendering writes passes; anything that could make the
// text engine fetch or restyle is shown as its words instead.
TEST(RowText, RichTextOnlyAsTheMarkdownRenderingWritesIt) {
    // These have to come back character for character. An image tag written as entities inside
    // code is only text and does not count as an image.
    const QString kept[] = {
        u"<p>Hi <strong>reef</strong> <em>now</em> <s>old</s> <code>x</code></p>"_s,
        u"<h2>Plan</h2><ol start=\"3\"><li>a</li></ol><ul><li>b</li></ul><hr/><br/>"_s,
        u"<blockquote><p>q</p></blockquote><pre><code>&lt;img src=x&gt;</code></pre>"_s,
        u"<table><thead><tr><th>a</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table>"_s,
        u"<p><a href=\"https://plix.test/a?b=1&amp;c=2\">link</a></p>"_s,
    };
    for (const QString &html : kept)
        EXPECT_EQ(RowText::richText(html), html) << html.toStdString();
    struct Case {
        QString html;
        QString shown;
    };
    // One refused tag or attribute costs the whole text its markup: in the first case even the
    // allowed paragraph tags go, leaving "ab". The words are still escaped, since the result is
    // shown as rich text: "&lt;b&gt;" stays as it is and a lone "&" becomes "&amp;". A "<" that is
    // never closed is dropped together with the space before it.
    const Case refused[] = {
        {u"<p>a<img src=\"file:///etc/passwd\">b</p>"_s, u"ab"_s},
        {u"<link rel=\"stylesheet\" href=\"http://x.test/s.css\"><p>t</p>"_s, u"t"_s},
        {u"<table background=\"http://x.test/b.png\"><tr><td>t</td></tr></table>"_s, u"t"_s},
        {u"<p style=\"background-image: url(http://x.test/b.png)\">t</p>"_s, u"t"_s},
        {u"<a href=\"https://plix.test\" style=\"color:red\">t</a>"_s, u"t"_s},
        {u"<p>&lt;b&gt; & <b>bold</b></p>"_s, u"&lt;b&gt; &amp; bold"_s},
        {u"<p>unclosed <"_s, u"unclosed"_s},
    };
    for (const Case &c : refused)
        EXPECT_EQ(RowText::richText(c.html), c.shown) << c.html.toStdString();
}

TEST(RowText, Durations) {
    // Lengths round to the nearest second, so 400 ms is "0:00" and 500 ms is "0:01". Zero,
    // negative and NaN mean no known length and give an empty string. Hours appear only when
    // needed: 3'723'000 ms is 3600 + 120 + 3 seconds, "1:02:03".
    const std::pair<double, QString> cases[] = {
        {0, u""_s}, {-5, u""_s}, {std::numeric_limits<double>::quiet_NaN(), u""_s}, {400, u"0:00"_s},
        {500, u"0:01"_s}, {7'000, u"0:07"_s}, {62'000, u"1:02"_s}, {3'723'000, u"1:02:03"_s},
    };
    for (const auto &[ms, text] : cases)
        EXPECT_EQ(RowText::duration(ms), text) << ms;
}

TEST(RowText, PictureBoxesKeepTheShapeWithinBounds) {
    struct Case {
        double width, height;
        QSizeF box;
    };
    // The limits passed below are 240 for the longer side and 72 for the shorter. 4000 x 3000 is
    // scaled by 0.06 to 240 x 180. 100 x 8000 would become 3 x 240, so its width is raised to 72,
    // and a box raised like this no longer has the picture's own shape. One unusable side is
    // enough for the 4:3 box.
    const Case cases[] = {
        {4000, 3000, {240, 180}},
        {3000, 4000, {180, 240}},
        {100, 50, {100, 72}},     // small pictures are not blown up, but keep a minimum
        {100, 8000, {72, 240}},   // a strip stays tappable
        {0, 0, {240, 180}},       // unknown: 4:3
        {-1, 300, {240, 180}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RowText::mediaBox(c.width, c.height, 240, 72), c.box) << c.width << "x" << c.height;
}

TEST(RowText, RowsLoadWebAddressesAndOnlyTheirOwnLocalFiles) {
    struct Case {
        QString url;
        bool localAllowed;
        bool loads;
    };
    // localAllowed opens up only file addresses without a host. A file on a named host, a qrc
    // address and a bare path are refused even with it, and web addresses load with or without it
    // as long as they name a host.
    const Case cases[] = {
        {u"https://cdn.plix.test/a.jpg"_s, false, true},
        {u"http://127.0.0.1:8080/media/a.jpg"_s, false, true},
        {u"file:///etc/passwd"_s, false, false},
        {u"file:///home/me/Pictures/sent.jpg"_s, true, true},
        {u"file://host/share/a.jpg"_s, true, false},
        {u"qrc:/plix/Plix/Pages/index.qml"_s, true, false},
        {u"image://provider/x"_s, false, false},
        {u"data:image/png;base64,AAAA"_s, false, false},
        {u"/etc/passwd"_s, true, false},
        {u"https:///no-host"_s, false, false},
        {u""_s, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RowText::mediaSource(c.url, c.localAllowed), c.loads ? c.url : QString())
            << c.url.toStdString() << " local " << c.localAllowed;
}
