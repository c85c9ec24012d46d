// Writing answers as JSON text: what the writer puts out reads back as what
// went in, and the service's time stamps are those of QDateTime.
#include "devserver/json_text.h"
#include "devserver/messages.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// Strings, numbers, literals, nesting and raw text go into one object, so the commas and colons
// between different kinds of value are checked along with the values themselves.
TEST(JsonTextTest, TextsNumbersAndNestingReadBackAsWritten) {
    // Besides plain text these cover the empty string, characters with short escapes, control
    // characters without one (0x01 and 0x1f), a character outside the 16-bit range, which QString
    // holds as two units, and U+2028, which JSON allows unescaped.
    const QStringList texts{u""_s, u"plain"_s, u"quote \" and \\ backslash"_s, u"lines\n\r\ttabs\b\f"_s,
                            QString(QChar(0x01)) + QChar(0x1f), u"Ünïcode 島 and 🦦"_s, u"\u2028 separators"_s};
    JsonText json;
    json.beginObject();
    json.key(u"texts").beginArray();
    for (const QString &text : texts)
        json.string(text);
    json.endArray();
    // 2^53 - 1, the last integer up to which a double holds every whole number exactly; a detour
    // through a lossy number format would show here.
    json.key(u"big").number(9007199254740991);
    json.key(u"negative").number(-42);
    json.key(u"flags").beginArray().boolean(true).boolean(false).null().endArray();
    json.key(u"empty").beginObject().endObject();
    // Raw text goes in as it stands, so it must be valid JSON already; the key after it shows that
    // the separator still comes out right.
    json.key(u"raw").raw(R"(["a",1])");
    json.key(u"ké\"y").string(u"v"_s);
    json.endObject();

    QJsonParseError error;
    const QJsonObject read = QJsonDocument::fromJson(json.take(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    QStringList readTexts;
    for (const QJsonValue &text : read[u"texts"_s].toArray())
        readTexts << text.toString();
    EXPECT_EQ(readTexts, texts);
    EXPECT_EQ(read[u"big"_s].toInteger(), 9007199254740991);
    EXPECT_EQ(read[u"negative"_s].toInteger(), -42);
    EXPECT_EQ(read[u"flags"_s].toArray(), (QJsonArray{true, false, QJsonValue::Null}));
    EXPECT_EQ(read[u"empty"_s].toObject(), QJsonObject());
    EXPECT_EQ(read[u"raw"_s].toArray(), (QJsonArray{u"a"_s, 1}));
    EXPECT_EQ(read[u"ké\"y"_s].toString(), u"v"_s);
}

TEST(JsonTextTest, AnyValueHasItsText) {
    EXPECT_EQ(jsonText(QJsonValue::Null), "null");
    EXPECT_EQ(jsonText(u"a\"b"_s), R"("a\"b")");
    EXPECT_EQ(jsonText(QJsonObject{{u"k"_s, 1}}), R"({"k":1})");
    EXPECT_EQ(jsonText(QJsonArray{true}), "[true]");
}

TEST(IsoTimeTest, SameTextAsQDateTime) {
    constexpr qint64 kDay = 86'400'000;
    // -1 is 1969-12-31T23:59:59.999Z: division that rounds towards zero would put it in 1970 with
    // a negative remainder. The last case is the first millisecond of year 10000, for which
    // QDateTime's ISO format gives an empty string.
    const qint64 cases[] = {0, 1, -1, -kDay, 951'782'400'000 /* 2000-02-29 */,
                            1'798'761'599'999 /* the last millisecond of 2026 */, 1'798'761'600'000,
                            4'102'444'800'000 + kDay - 1, 253'402'300'799'999 /* the last of year 9999 */,
                            253'402'300'800'000};
    for (const qint64 ms : cases) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(Messages::isoTime(ms), QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs));
    }
}

} // namespace
} // namespace plix::devserver
