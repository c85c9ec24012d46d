/*
 * Tests small text functions with tables of inputs and expected results: trimming, length counts,
 * encoding for URL paths, and finding or containing invisible and direction-changing characters.
 * Trimming and encoding have to match their JavaScript counterparts, so the tables favour the
 * characters where other definitions differ. Lone surrogates turn up throughout, because a QString
 * can hold them although they are not valid Unicode text. The two helpers at the top build such
 * strings and print them readably when a check fails.
 */
#include "core/text/bidi_isolate.h"
#include "core/text/invisible_controls.h"
#include "core/text/path_component.h"
#include "core/text/trim.h"
#include "core/text/unicode_length.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString unit(char16_t c) {
    return QString(QChar(c));
}

// Prints each UTF-16 unit as four hex digits, so U+1F419 shows as "d83d dc19". Printing the text
// itself would hide lone surrogates and invisible characters in a failure message.
std::string hex(const QString &s) {
    std::string out;
    for (QChar c : s)
        out += QString::number(c.unicode(), 16).rightJustified(4, u'0').toStdString() + ' ';
    return out;
}

} // namespace

TEST(Trim, RemovesExactlyTheEcmaScriptWhiteSpace) {
    // Not the same set as QString::trimmed removes: U+FEFF is in this one, and U+0085 is among
    // those kept below.
    const char16_t trimmed[] = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x00A0, 0x1680, 0x2000,
                                0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009,
                                0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
    for (char16_t c : trimmed) {
        EXPECT_TRUE(plix::isTrimWhitespace(c)) << std::hex << int(c);
        // One character in front and two behind show that trimming repeats, and the space inside
        // "a b" shows that it stops at the first other character.
        EXPECT_EQ(plix::trim(unit(c) + u"a b"_s + unit(c) + unit(c)), u"a b"_s) << std::hex << int(c);
    }
    // Look-alikes that String.prototype.trim keeps.
    const char16_t kept[] = {0x0008, 0x000E, 0x001F, 0x0085, 0x00AD, 0x180E, 0x200B, 0x200C,
                             0x200D, 0x2060, 0x3164, 0xFFFE, 0xD83D};
    for (char16_t c : kept) {
        EXPECT_FALSE(plix::isTrimWhitespace(c)) << std::hex << int(c);
        const QString s = unit(c) + u"a"_s + unit(c);
        EXPECT_EQ(plix::trim(s), s) << std::hex << int(c);
    }
    // A string made only of white space shrinks to nothing, with no character left at either end
    // to stop at.
    EXPECT_EQ(plix::trim(u" \t\n\u3000\uFEFF"_s), QString());
    EXPECT_EQ(plix::trim(QStringView(u"  x  ")), u"x");
    EXPECT_EQ(plix::trim(QString()), QString());
}

TEST(UnicodeLength, CodePointsAndUtf8Bytes) {
    struct Row {
        QString text;
        qsizetype codePoints;
        qsizetype utf8Bytes;
    };
    // Sizes are neither QString::size nor one per byte: "a", the octopus and "b" are 4 UTF-16
    // units, but 3 code points and 1 + 4 + 1 = 6 bytes. A lone surrogate counts as one code point
    // and 3 bytes, the size of the replacement character U+FFFD, so "a" with one behind it gives 1
    // + 3 = 4.
    const Row rows[] = {
        {QString(), 0, 0},
        {u"abc"_s, 3, 3},
        {u"\u00E9"_s, 1, 2},           // é
        {u"\u07FF\u0800"_s, 2, 5},     // last 2-byte, first 3-byte
        {u"\u20AC"_s, 1, 3},           // €
        {u"\uFFFF"_s, 1, 3},
        {u"\U0001F419"_s, 1, 4},       // octopus: one surrogate pair
        {u"a\U0001F419b"_s, 3, 6},
        {u"\U0010FFFF"_s, 1, 4},
        {unit(0xD83D), 1, 3},          // lone high surrogate
        {unit(0xDC19), 1, 3},          // lone low surrogate
        {unit(0xDC19) + unit(0xD83D), 2, 6}, // reversed pair is two lone ones
        {u"a"_s + unit(0xD83D), 2, 4}, // high surrogate at the end
        {u"\u5C9B\u5C7F"_s, 2, 6},     // CJK
    };
    for (const Row &row : rows) {
        EXPECT_EQ(plix::codePointLength(row.text), row.codePoints) << hex(row.text);
        EXPECT_EQ(plix::utf8ByteLength(row.text), row.utf8Bytes) << hex(row.text);
    }
}

TEST(PathComponent, EncodesLikeEncodeUriComponent) {
    struct Row {
        QString in;
        QString out;
    };
    // Input is never taken as already encoded: the percent sign in "%2E" becomes "%25", giving
    // "%252E". Dots pass unless they are the whole of a "." or "..", and other characters are
    // encoded byte by byte from their UTF-8 form.
    const Row rows[] = {
        {u"abcXYZ019"_s, u"abcXYZ019"_s},
        {u"-_.!~*'()"_s, u"-_.!~*'()"_s},
        {u"a b"_s, u"a%20b"_s},
        {u"../etc"_s, u"..%2Fetc"_s},
        {u"?#&=+/\\:;@$,%"_s, u"%3F%23%26%3D%2B%2F%5C%3A%3B%40%24%2C%25"_s},
        {u"\"<>[]{}|^`"_s, u"%22%3C%3E%5B%5D%7B%7D%7C%5E%60"_s},
        {u"\u00E9"_s, u"%C3%A9"_s},
        {u"\u20AC"_s, u"%E2%82%AC"_s},
        {u"\U0001F419"_s, u"%F0%9F%90%99"_s},
        {u"\u0000\u007F"_s, u"%00%7F"_s},
        {u"..."_s, u"..."_s},
        {u".a"_s, u".a"_s},
        {u"%2E"_s, u"%252E"_s},
    };
    for (const Row &row : rows)
        EXPECT_EQ(plix::encodePathComponent(row.in), row.out) << row.in.toStdString();
}

TEST(PathComponent, RefusesValuesThatWouldChangeThePath) {
    // An empty value would leave a segment out, and "." and ".." are resolved away as steps in the
    // path. Lone surrogates have no UTF-8 form, and encodeURIComponent refuses them too.
    const QString refused[] = {QString(), u"."_s, u".."_s, u"a"_s + unit(0xD83D), unit(0xDC19) + u"b"_s};
    for (const QString &value : refused) {
        try {
            plix::encodePathComponent(value);
            // Reached only when nothing was thrown. It records the failure and lets the loop go
            // on, so every wrongly accepted value is reported.
            ADD_FAILURE() << "accepted " << hex(value);
        } catch (const plix::InvalidPathComponentError &error) {
            EXPECT_EQ(error.name(), u"InvalidPathComponentError"_s);
        }
    }
}

TEST(InvisibleControls, FindsWhatCanFakeOrReorderTextAndNothingElse) {
    const char32_t invisible[] = {0x0000, 0x0009, 0x000a, 0x001b, 0x007f, 0x0085, 0x009b, 0x00ad, 0x061c,
                                  0x200b, 0x200d, 0x200e, 0x200f, 0x2028, 0x2029, 0x202a, 0x202e, 0x2060,
                                  0x2066, 0x2069, 0xfeff, 0xe0001, 0xe007f};
    for (const char32_t c : invisible) {
        EXPECT_TRUE(plix::isInvisibleControl(c)) << std::hex << uint32_t(c);
        // The length is given, so the zero character does not end the text. The last two code
        // points lie above U+FFFF and become surrogate pairs in the QString, which the search has
        // to join again.
        const char32_t text[] = {U'a', c, U'b'};
        EXPECT_TRUE(plix::containsInvisibleControl(QString::fromUcs4(text, 3))) << std::hex << uint32_t(c);
    }
    EXPECT_TRUE(plix::containsInvisibleControl(u"lone "_s + unit(0xdc00)));
    // None of these may be flagged: right-to-left letters, wide and no-break spaces, and an emoji
    // whose two surrogates form a proper pair.
    for (const QString &shown : {u"Ava & Ben"_s, u"é 島 🐙 한"_s, u"עברית عربي"_s, u"a\u00a0b\u3000c"_s, QString()})
        EXPECT_FALSE(plix::containsInvisibleControl(shown)) << hex(shown);
}

// The result must close exactly what it opens. Two isolates opened in the text need two closing
// marks, and the run's own makes three; where the text closes its one isolate and adds a second
// mark, the second is dropped and only the run's own follows. Empty text gets no marks at all.
TEST(IsolateBidi, WrapsTheTextAsOneRunThatEndsWhereItSeemsTo) {
    const QString fsi = unit(0x2068), pdi = unit(0x2069), rli = unit(0x2067), rlo = unit(0x202e);
    const struct {
        QString in;
        QString out;
    } rows[] = {
        {u"Ava"_s, fsi + u"Ava"_s + pdi},
        {QString(), QString()},
        // An override is ended by the run's own closing mark.
        {rlo + u"gnp.exe"_s, fsi + rlo + u"gnp.exe"_s + pdi},
        // A stray closing mark would end the run early; it is dropped.
        {pdi + rlo + u"x"_s, fsi + rlo + u"x"_s + pdi},
        // Isolates opened inside are closed before the run ends.
        {rli + u"x"_s + rli, fsi + rli + u"x"_s + rli + pdi + pdi + pdi},
        {rli + u"x"_s + pdi + pdi, fsi + rli + u"x"_s + pdi + pdi},
    };
    for (const auto &row : rows)
        EXPECT_EQ(plix::isolateBidi(row.in), row.out) << hex(row.in);
}
