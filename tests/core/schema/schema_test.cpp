/*
 * Checks how JSON values are turned into typed values, and what error comes out when they do not
 * fit. Card tests start from a complete sample card, change one nested value with withValueAt, and
 * parse the result. Expected failures go through captureError, which hands the thrown
 * ValidationError back so that its path and problem can be compared as text. Later tests leave the
 * card aside and drive the field lookups and single readers directly, mostly from tables of input
 * and expected outcome. The tests share no mutable state, so they can run in any order.
 */
#include "core/schema/schema.h"
#include "core/schema/example_island_card.h"
#include "core/schema/json_edit.h"

#include <QtCore/QJsonDocument>

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <variant>

using namespace Qt::StringLiterals;
namespace schema = plix::schema;
using plix::ValidationError;
using plix::example::IslandStatus;
using plix::test::withValueAt;

namespace {

// Runs `body` and gives back the ValidationError it threw (fails the test otherwise).
ValidationError captureError(const std::function<void()> &body) {
    // Only ValidationError is caught here. An exception of another type leaves this helper and
    // fails the test by itself.
    try {
        body();
    } catch (const ValidationError &error) {
        return error;
    }
    // ADD_FAILURE marks the test as failed but does not return, which a function with a result
    // needs. The empty error below lets the caller's comparisons run on without a special case.
    ADD_FAILURE() << "no ValidationError thrown";
    return ValidationError(QString(), QString());
}

// Stands for a field that is not there. As a replacement in withValueAt it removes the key, and in
// readForm it leaves the object empty.
const QJsonValue kAbsent(QJsonValue::Undefined);

} // namespace

// The sample card holds one field the reader does not know, so this test covers both the typed
// fields and what is carried along in extra.
TEST(SchemaExample, ReadsACompleteCardAndCarriesUnknownFields) {
    const auto card = schema::parse(plix::example::islandCardJson(7), plix::example::readIslandCard);
    EXPECT_EQ(card.spaceNo, u"sp7"_s);
    EXPECT_EQ(card.status.value, IslandStatus::Matched);
    EXPECT_TRUE(card.status.known);
    // ASSERT rather than EXPECT, because partners[1] is read next and a shorter list would make
    // that access invalid.
    ASSERT_EQ(card.partners.size(), 2);
    EXPECT_FALSE(card.partners[1].claimed);
    // Stops the test before the optional is dereferenced. The same goes for the agent below.
    ASSERT_TRUE(card.group.has_value());
    EXPECT_EQ(card.group->lastMessageSeq, 1007);
    EXPECT_EQ(card.group->lastMessageAt.value(), u"2026-05-01T10:00:00+08:00"_s);
    ASSERT_TRUE(card.agent.has_value());
    EXPECT_EQ(card.agent->localizedNames.value(u"en-US"_s), u"Zuvo"_s);
    EXPECT_EQ(card.capabilities, (QStringList{u"chat"_s, u"notebook"_s, u"reminder"_s}));
    // Comparing the whole key list also proves that no known field leaks into extra.
    EXPECT_EQ(card.extra.keys(), QStringList{u"decoration"_s});
    EXPECT_EQ(card.extra.value(u"decoration"_s).toObject().value(u"skin"_s).toString(), u"sunset"_s);
}

// One way to spoil the card and the error it must cause. `field` is the route withValueAt follows,
// with array indices as digits, while `path` is the same place as the error spells it: {partners,
// 1, personNo} becomes partners[1].personNo. `name` ends up in the test's name, so it must be
// unique and made of letters, digits or underscores.
struct BadCardCase {
    const char *name;
    QStringList field;
    QJsonValue replacement;
    QString path;
    QString problem;
};

class SchemaBadInput : public testing::TestWithParam<BadCardCase> {};

TEST_P(SchemaBadInput, NamesTheFailingPath) {
    const BadCardCase &c = GetParam();
    // withValueAt works on copies, so a row cannot affect the next one.
    const QJsonValue json = withValueAt(plix::example::islandCardJson(1), c.field, c.replacement);
    const ValidationError error = captureError([&] { schema::parse(json, plix::example::readIslandCard); });
    EXPECT_EQ(error.path(), c.path);
    EXPECT_EQ(error.problem(), c.problem);
    // The message joins path and problem, with the word "value" in place of an empty path. The
    // last row of the table therefore reads "value: expected object, got array".
    EXPECT_EQ(error.message(), (c.path.isEmpty() ? u"value"_s : c.path) + u": "_s + c.problem);
    EXPECT_EQ(error.name(), u"ValidationError"_s);
}

// Limits are tested just past the edge: 65 characters against a maximum of 64, -1 against a
// minimum of 0, and 2^53 against 2^53 - 1. An empty `field` list replaces the whole card, which
// gives an empty error path.
INSTANTIATE_TEST_SUITE_P(
    Card, SchemaBadInput,
    testing::Values(
        BadCardCase{"StringGotNumber", {u"spaceNo"_s}, 42, u"spaceNo"_s, u"expected string, got number"_s},
        BadCardCase{"EmptyString", {u"spaceNo"_s}, u""_s, u"spaceNo"_s, u"must not be empty"_s},
        BadCardCase{"TooLong", {u"spaceNo"_s}, QString(65, u'x'), u"spaceNo"_s, u"must be at most 64 characters"_s},
        BadCardCase{"MissingRecord", {u"myPerson"_s}, kAbsent, u"myPerson"_s, u"missing"_s},
        BadCardCase{"NestedField", {u"myPerson"_s, u"claimed"_s}, u"yes"_s, u"myPerson.claimed"_s,
                    u"expected boolean, got string"_s},
        BadCardCase{"ArrayItemField", {u"partners"_s, u"1"_s, u"personNo"_s}, kAbsent, u"partners[1].personNo"_s,
                    u"missing"_s},
        BadCardCase{"FractionalId", {u"partners"_s, u"0"_s, u"personNo"_s}, 1.5, u"partners[0].personNo"_s,
                    u"expected integer, got fraction"_s},
        BadCardCase{"NotAnArray", {u"partners"_s}, QJsonObject(), u"partners"_s, u"expected array, got object"_s},
        BadCardCase{"BelowMinimum", {u"group"_s, u"unreadCount"_s}, -1, u"group.unreadCount"_s,
                    u"must be at least 0"_s},
        BadCardCase{"BeyondSafeInteger", {u"group"_s, u"lastMessageSeq"_s}, qint64(9'007'199'254'740'992),
                    u"group.lastMessageSeq"_s, u"integer outside the safe range (2^53 - 1)"_s},
        BadCardCase{"NullableMustBePresent", {u"group"_s, u"lastMessagePreview"_s}, kAbsent,
                    u"group.lastMessagePreview"_s, u"missing"_s},
        BadCardCase{"OptionalRefusesNull", {u"directAi"_s}, QJsonValue::Null, u"directAi"_s,
                    u"expected object, got null"_s},
        BadCardCase{"StringArrayItem", {u"capabilities"_s, u"2"_s}, true, u"capabilities[2]"_s,
                    u"expected string, got boolean"_s},
        BadCardCase{"LenientEnumStillNeedsString", {u"status"_s}, 7, u"status"_s, u"expected string, got number"_s},
        BadCardCase{"NullishWrongType", {u"createdAt"_s}, 5, u"createdAt"_s, u"expected string, got number"_s},
        BadCardCase{"WholeValueNotObject", {}, QJsonArray(), QString(), u"expected object, got array"_s}),
    [](const testing::TestParamInfo<BadCardCase> &info) { return std::string(info.param.name); });

// The third argument of parse names the root, and that name becomes the first part of the path.
TEST(SchemaPath, RootNameAndOddMapKeys) {
    const QJsonValue card = withValueAt(plix::example::islandCardJson(1), {u"partners"_s, u"1"_s, u"nickname"_s}, 3);
    EXPECT_EQ(captureError([&] { schema::parse(card, plix::example::readIslandCard, "data"); }).path(),
              u"data.partners[1].nickname"_s);

    // Item 0 is a good card, so the index in the path must come from the item that failed. The
    // item itself has the wrong type, hence no field name after data[1].
    const QJsonValue array = QJsonArray{plix::example::islandCardJson(1), 5};
    EXPECT_EQ(captureError([&] { schema::parse(array, schema::arrayOf(plix::example::readIslandCard), "data"); })
                  .path(),
              u"data[1]"_s);

    // name and replyMode are valid here, which leaves the number under localizedNames as the value
    // to be reported.
    const QJsonObject agent{{u"name"_s, u"Zuvo"_s},
                            {u"replyMode"_s, u"AUTO"_s},
                            {u"localizedNames"_s, QJsonObject{{u"en-US"_s, 3}}}};
    // A map key such as en-US is written quoted in brackets, not after a dot. Without a root name
    // the path starts at the field.
    EXPECT_EQ(captureError([&] { schema::parse(agent, plix::example::readAgent); }).path(),
              u"localizedNames[\"en-US\"]"_s);
    // A quote inside the key is escaped in the path. Nothing precedes the bracket, because the map
    // is the unnamed root.
    EXPECT_EQ(captureError([&] { schema::parse(QJsonObject{{u"a\"b"_s, 1}}, schema::mapOf(schema::string)); }).path(),
              u"[\"a\\\"b\"]"_s);
}

// Text that cannot be parsed has no inner value to point at, so the path is just the root name.
// The problem is matched by its beginning, which leaves the exact offset open.
TEST(SchemaPath, InvalidJsonTextIsAValidationError) {
    const ValidationError error = captureError([] { schema::parseJson("{\"a\":", schema::anyObject, "data"); });
    EXPECT_EQ(error.path(), u"data"_s);
    EXPECT_TRUE(error.problem().startsWith(u"invalid JSON at offset"_s)) << error.problem().toStdString();
}

// Outcome of reading field "f" in one form, written as text so one table covers every form.
QString readForm(const QString &form, const QJsonValue &field) {
    QJsonObject json;
    // An undefined field is left out, so the readers meet an object without the key.
    if (!field.isUndefined())
        json.insert(u"f"_s, field);
    auto describe = [](const std::optional<QString> &v) { return v ? u"value "_s + *v : u"nullopt"_s; };
    try {
        schema::Object o(json);
        // Forms are told apart by name, and whatever matches none of these four is read as
        // nullish. A misspelt form in a table would therefore run as nullish.
        if (form == u"required")
            return u"value "_s + o.required("f", schema::string);
        if (form == u"optional")
            return describe(o.optional("f", schema::string));
        if (form == u"nullable")
            return describe(o.nullable("f", schema::string));
        if (form == u"lenient")
            return describe(o.lenient("f", schema::string));
        // Tristate keeps absent and null apart, which a plain optional cannot do. Both are ruled
        // out before value() is called.
        const schema::Tristate<QString> t = o.nullish("f", schema::string);
        return t.isAbsent() ? u"absent"_s : t.isNull() ? u"null"_s : u"value "_s + t.value();
    } catch (const ValidationError &error) {
        // The message includes the path, so rows expect "error f: ..." and not the problem alone.
        return u"error "_s + error.message();
    }
}

// Compares the five ways to read a field on the same inputs. They differ in what they do with a
// missing key, a null and a wrong type.
TEST(SchemaFields, NullAndAbsentRules) {
    const QJsonValue null = QJsonValue::Null;
    const QJsonValue text = u"x"_s;
    const QJsonValue number = 5;
    struct Row {
        QString form;
        QJsonValue input;
        QString outcome;
    };
    // optional accepts a missing key but refuses null, and nullable does the reverse. nullish
    // takes both and reports which one it met, while lenient turns even a wrong type into nullopt.
    const Row rows[] = {
        {u"required"_s, kAbsent, u"error f: missing"_s},
        {u"required"_s, null, u"error f: expected string, got null"_s},
        {u"required"_s, text, u"value x"_s},
        {u"optional"_s, kAbsent, u"nullopt"_s},
        {u"optional"_s, null, u"error f: expected string, got null"_s},
        {u"optional"_s, number, u"error f: expected string, got number"_s},
        {u"optional"_s, text, u"value x"_s},
        {u"nullable"_s, kAbsent, u"error f: missing"_s},
        {u"nullable"_s, null, u"nullopt"_s},
        {u"nullable"_s, text, u"value x"_s},
        {u"nullish"_s, kAbsent, u"absent"_s},
        {u"nullish"_s, null, u"null"_s},
        {u"nullish"_s, number, u"error f: expected string, got number"_s},
        {u"nullish"_s, text, u"value x"_s},
        {u"lenient"_s, kAbsent, u"nullopt"_s},
        {u"lenient"_s, null, u"nullopt"_s},
        {u"lenient"_s, number, u"nullopt"_s},
        {u"lenient"_s, text, u"value x"_s},
    };
    // The input is wrapped in an array because QJsonDocument prints arrays and objects, not bare
    // values. An absent field shows up there as null.
    for (const Row &row : rows) {
        EXPECT_EQ(readForm(row.form, row.input), row.outcome)
            << row.form.toStdString() << " with " << QJsonDocument(QJsonArray{row.input}).toJson().toStdString();
    }
}

// The sizes go from an empty object to 40 fields, so lookups are tried on small and larger objects
// alike.
TEST(SchemaFields, LookupsFindEveryFieldWhateverWasAskedBefore) {
    // Names asked in a scattered order, twice each, with absent names in between.
    for (const int size : {0, 1, 5, 40}) {
        SCOPED_TRACE(size);
        QJsonObject json;
        for (int i = 0; i < size; ++i)
            json.insert(u"f"_s + QString::number(i), i);
        std::vector<QByteArray> names, absentNames;
        // Multiplying by 7 gives a scattered order that still visits each field once, because 7
        // shares no factor with 5 or 40. For size 5 the order is 0, 2, 4, 1, 3. A size divisible
        // by 7 would repeat some names and skip others, and the unknownFields check below would
        // then fail. With size 0 the loop body never runs, so there is no division by zero.
        for (int i = 0; i < size; ++i) {
            names.push_back("f" + QByteArray::number((i * 7) % size));
            absentNames.push_back("g" + names.back());
        }
        schema::Object o(json);
        // The second round asks for names that were already found, which must still give the same
        // values.
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                // Field fN holds the number N, so the expected value is the name without its first
                // letter. The view does not own its text; `names` keeps the bytes alive and is not
                // changed in this loop.
                EXPECT_EQ(o.required(QLatin1StringView(names[i]), schema::integer), names[i].mid(1).toInt());
                EXPECT_FALSE(o.optional(QLatin1StringView(absentNames[i]), schema::integer));
            }
        }
        EXPECT_FALSE(o.optional("absent", schema::integer));
        // By now each field has been asked for, so none counts as unknown. Asking for absent names
        // must not add any either.
        EXPECT_TRUE(o.unknownFields().isEmpty());
    }
}

TEST(SchemaNumbers, SafeIntegerBoundsAndIdForms) {
    using Result = std::variant<qint64, QString>; // value, or the problem
    // Folds success and failure into one comparable value. Comparing variants also compares which
    // alternative they hold, so a value can never equal a problem.
    auto outcome = [](auto read, const QJsonValue &v) -> Result {
        try {
            return read(v);
        } catch (const ValidationError &error) {
            return error.problem();
        }
    };
    const QString outside = u"integer outside the safe range (2^53 - 1)"_s;
    const QString fraction = u"expected integer, got fraction"_s;
    const QString nonFinite = u"expected integer, got non-finite number"_s;
    const QString nonNumeric = u"expected integer, got non-numeric string"_s;
    const qint64 max = schema::kMaxSafeInteger;
    struct Row {
        QJsonValue input;
        Result integer;
        Result integerOrString;
    };
    // integer takes JSON numbers only, while integerOrString also takes decimal text; the two
    // columns differ just where the input is text or a boolean. Whole doubles such as 1.0 pass,
    // and 9.1e15 fails because it lies above 2^53, about 9.007e15. The 20-digit text exceeds even
    // qint64, yet must be reported as out of range and not as non-numeric.
    const Row rows[] = {
        {0, qint64(0), qint64(0)},
        {max, max, max},
        {-max, -max, -max},
        {max + 1, outside, outside},
        {-max - 1, outside, outside},
        {std::numeric_limits<qint64>::max(), outside, outside},
        {double(max), max, max},
        {9.1e15, outside, outside},
        {1e300, outside, outside},
        {1.0, qint64(1), qint64(1)},
        {1.5, fraction, fraction},
        {-0.25, fraction, fraction},
        {std::nan(""), nonFinite, nonFinite},
        {std::numeric_limits<double>::infinity(), nonFinite, nonFinite},
        {u"42"_s, u"expected integer, got string"_s, qint64(42)},
        {u"-9007199254740991"_s, u"expected integer, got string"_s, -max},
        {u"9007199254740992"_s, u"expected integer, got string"_s, outside},
        {u"12345678901234567890"_s, u"expected integer, got string"_s, outside},
        {u"4.5"_s, u"expected integer, got string"_s, nonNumeric},
        {u" 1"_s, u"expected integer, got string"_s, nonNumeric},
        {u""_s, u"expected integer, got string"_s, nonNumeric},
        {u"-"_s, u"expected integer, got string"_s, nonNumeric},
        {true, u"expected integer, got boolean"_s, u"expected integer or numeric string, got boolean"_s},
    };
    for (const Row &row : rows) {
        // Used as a label for failures. NaN and infinity have no JSON form and print as null, so
        // those rows look alike in the output.
        const std::string shown = QJsonDocument(QJsonArray{row.input}).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_EQ(outcome(schema::integer, row.input), row.integer) << shown;
        EXPECT_EQ(outcome(schema::integerOrString, row.input), row.integerOrString) << shown;
    }

    // Numbers parsed from JSON text keep their exact value, so 2^53 + 1 cannot slip in.
    const QJsonObject parsed =
        QJsonDocument::fromJson("{\"ok\":9007199254740991,\"big\":9007199254740993,\"exp\":1e3}").object();
    EXPECT_EQ(schema::integer(parsed.value(u"ok"_s)), max);
    EXPECT_EQ(outcome(schema::integer, parsed.value(u"big"_s)), Result(outside));
    // An exponent alone does not make a fraction: 1e3 is the whole number 1000.
    EXPECT_EQ(schema::integer(parsed.value(u"exp"_s)), 1000);

    // id gives text for both accepted forms: strings stay as they are, and integers become decimal
    // digits under the same range and fraction rules as above.
    EXPECT_EQ(schema::id(u"sp-1"_s), u"sp-1"_s);
    EXPECT_EQ(schema::id(QJsonValue(max)), u"9007199254740991"_s);
    EXPECT_EQ(schema::id(QJsonValue(-12)), u"-12"_s);
    EXPECT_EQ(captureError([] { schema::id(QJsonValue(max + 1)); }).problem(), outside);
    EXPECT_EQ(captureError([] { schema::id(2.5); }).problem(), fraction);
    EXPECT_EQ(captureError([] { schema::id(true); }).problem(), u"expected string or integer, got boolean"_s);
    EXPECT_EQ(captureError([] { schema::nonEmptyId(u""_s); }).problem(), u"must not be empty"_s);
}

// Lenient reading must keep damage local: a bad part is dropped or replaced while the value around
// it still reads.
TEST(SchemaLeniency, EnumsOptionalFieldsAndArrays) {
    // Lenient enum: unknown text maps to the fallback and is kept.
    const auto frozen = schema::parse(
        withValueAt(plix::example::islandCardJson(1), {u"status"_s}, u"FROZEN"_s), plix::example::readIslandCard);
    // The original text stays beside the fallback, and the last member says that the value was not
    // a known one.
    EXPECT_EQ(frozen.status, (schema::OpenEnum<IslandStatus>{IslandStatus::Unknown, u"FROZEN"_s, false}));

    // Strict enum inside a lenient block: the agent fails alone, the card still reads.
    const QJsonValue loud =
        withValueAt(plix::example::islandCardJson(1), {u"agent"_s, u"replyMode"_s}, u"LOUD"_s);
    EXPECT_FALSE(schema::parse(loud, plix::example::readIslandCard).agent.has_value());
    // Reading the same agent directly brings out the error that the card reader dropped. The agent
    // is the root here, so the path is replyMode without an agent prefix.
    const ValidationError strict = captureError(
        [&] { schema::parse(loud.toObject().value(u"agent"_s), plix::example::readAgent); });
    EXPECT_EQ(strict.message(), u"replyMode: unknown value"_s);
    EXPECT_EQ(schema::nameOf(plix::example::kReplyModeNames, plix::example::ReplyMode::Silent), "SILENT"_L1);

    // Lenient optional field: a bad value is dropped, the record keeps the rest.
    const QJsonValue badFrame =
        withValueAt(plix::example::islandCardJson(1), {u"myPerson"_s, u"avatarFrame"_s}, 12);
    const auto card = schema::parse(badFrame, plix::example::readIslandCard);
    EXPECT_FALSE(card.myPerson.avatarFrame.has_value());
    EXPECT_EQ(card.myPerson.nickname, u"Me"_s);

    // Arrays: strict fails at the first bad item, lenient skips and counts.
    const QJsonObject good = plix::example::islandCardJson(1).value(u"myPerson"_s).toObject();
    QJsonObject noNick = good;
    noNick.remove(u"nickname"_s);
    // Items 0 and 2 are good. Item 1 lacks its nickname, and items 3 and 4 are not objects. The
    // strict reader stops at item 1, while the lenient one keeps two and counts three.
    const QJsonArray people{good, noNick, good, 5, QJsonValue::Null};
    EXPECT_EQ(captureError([&] { schema::readArray(people, plix::example::readPerson); }).path(), u"[1].nickname"_s);
    const auto lenient = schema::parse(people, schema::lenientArrayOf(plix::example::readPerson));
    EXPECT_EQ(lenient.items.size(), 2);
    EXPECT_EQ(lenient.skipped, 3);
    // Leniency covers the items, not the container: a value that is no array still fails.
    EXPECT_EQ(captureError([] { schema::parse(QJsonObject(), schema::lenientArrayOf(schema::string)); }).problem(),
              u"expected array, got object"_s);
}

TEST(SchemaReaders, StringRulesAndCombinators) {
    // Trimming uses the JavaScript white space set (U+FEFF included, U+0085 not).
    EXPECT_EQ(schema::trimmedString(u"\uFEFF\u3000 a b\u2029"_s), u"a b"_s);
    // Trimming comes before the emptiness check, so text made of white space alone is refused.
    EXPECT_EQ(captureError([] { schema::trimmedNonEmptyString(u" \u00A0 "_s); }).problem(), u"must not be empty"_s);
    // Lengths count code points: one emoji is one character.
    const auto upToTwo = schema::stringLength(1, 2);
    // Each of these characters takes two UTF-16 units, so the QString has size 4 and would break a
    // limit of 2 if units were counted.
    EXPECT_EQ(upToTwo(u"\U0001F419\U0001F419"_s), u"\U0001F419\U0001F419"_s);
    EXPECT_EQ(captureError([&] { upToTwo(u"abc"_s); }).problem(), u"must be at most 2 characters"_s);
    EXPECT_EQ(captureError([] { schema::stringLength(3, 9)(u"ab"_s); }).problem(), u"must be at least 3 characters"_s);
    // The input has 7 characters and fits a limit of 3 because the length is taken after trimming.
    EXPECT_EQ(schema::trimmedStringLength(1, 3)(u"  abc  "_s), u"abc"_s);

    const auto tag = schema::literal("plix.card.message.v1");
    EXPECT_EQ(tag(u"plix.card.message.v1"_s), u"plix.card.message.v1"_s);
    EXPECT_EQ(captureError([&] { tag(u"plix.card.message.v2"_s); }).problem(), u"expected \"plix.card.message.v1\""_s);

    // The predicate receives the qint64 that integer returned, not the JSON value, and its text
    // becomes the problem when it says no.
    const auto even = schema::where(schema::integer, [](qint64 n) { return n % 2 == 0; }, "must be even");
    EXPECT_EQ(even(4), 4);
    EXPECT_EQ(captureError([&] { even(3); }).problem(), u"must be even"_s);

    // Unlike integerOrString, number does not convert text that holds digits.
    EXPECT_EQ(captureError([] { schema::number(u"1"_s); }).problem(), u"expected number, got string"_s);
    // Even the reader that accepts any value needs one to be there. Null counts as a value,
    // undefined does not.
    EXPECT_EQ(captureError([] { schema::anyValue(QJsonValue::Undefined); }).problem(), u"expected value, got nothing"_s);
    EXPECT_TRUE(schema::anyValue(QJsonValue::Null).isNull());
}
