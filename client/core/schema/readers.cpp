/*
 * Checks the type and range of one JSON value and returns it as a plain C++ or Qt value. Stricter
 * readers build on looser ones, and whatever reads a JSON number as an integer goes through one
 * shared check, so the same limits hold for counts and identifiers. Failures are thrown with an
 * empty path, which the enclosing readers extend on the way up.
 */
#include "core/schema/readers.h"

#include "core/text/trim.h"
#include "core/text/unicode_length.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix::schema {

namespace {

qint64 safeInteger(const QJsonValue &value) {
    const double d = value.toDouble();
    if (!std::isfinite(d))
        fail(u"expected integer, got non-finite number"_s);
    // Only the numeric value matters, not how it was written: 3.0 passes as 3, while 1.5 truncates
    // to 1 and is refused.
    if (std::trunc(d) != d)
        fail(u"expected integer, got fraction"_s);
    // Integers stored as qint64 beyond 2^53 round to at least 2^53 here.
    if (std::fabs(d) > double(kMaxSafeInteger))
        fail(u"integer outside the safe range (2^53 - 1)"_s);
    return value.toInteger();
}

// Reads "-42" by skipping the sign, building 4 and then 42, and negating at the end. Leading zeros
// are accepted but count towards the 16 digits; a leading "+" is refused as non-numeric.
qint64 digitsInteger(const QString &text) {
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    const qsizetype digits = text.size() - start;
    // 16 digits hold every safe integer; longer strings cannot be in range.
    if (digits < 1 || digits > 16)
        fail(digits < 1 ? u"expected integer, got non-numeric string"_s
                        : u"integer outside the safe range (2^53 - 1)"_s);
    // Sixteen digits stay below 10^16, which fits qint64, so the range check can wait until after
    // the loop.
    qint64 n = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            fail(u"expected integer, got non-numeric string"_s);
        n = n * 10 + (c - u'0');
    }
    // Length alone is not enough: 9007199254740992 has 16 digits and is one too large.
    if (n > kMaxSafeInteger)
        fail(u"integer outside the safe range (2^53 - 1)"_s);
    return start ? -n : n;
}

} // namespace

void fail(QString problem) {
    throw ValidationError(QString(), std::move(problem));
}

void failType(const QJsonValue &value, QLatin1StringView expected) {
    fail(u"expected "_s + expected + u", got "_s + typeName(value));
}

QLatin1StringView typeName(const QJsonValue &value) noexcept {
    switch (value.type()) {
    case QJsonValue::Null:
        return "null"_L1;
    case QJsonValue::Bool:
        return "boolean"_L1;
    case QJsonValue::Double:
        return "number"_L1;
    case QJsonValue::String:
        return "string"_L1;
    case QJsonValue::Array:
        return "array"_L1;
    case QJsonValue::Object:
        return "object"_L1;
    case QJsonValue::Undefined:
        break;
    }
    // Undefined is what Qt gives for a missing object key, so such a field reads "expected string,
    // got nothing".
    return "nothing"_L1;
}

QString string(const QJsonValue &value) {
    if (!value.isString())
        failType(value, "string"_L1);
    return value.toString();
}

QString nonEmptyString(const QJsonValue &value) {
    QString s = string(value);
    if (s.isEmpty())
        fail(u"must not be empty"_s);
    return s;
}

QString trimmedString(const QJsonValue &value) {
    return trim(string(value));
}

// Trims before testing, so a string of spaces alone is refused here although nonEmptyString
// accepts it.
QString trimmedNonEmptyString(const QJsonValue &value) {
    QString s = trimmedString(value);
    if (s.isEmpty())
        fail(u"must not be empty"_s);
    return s;
}

bool boolean(const QJsonValue &value) {
    if (!value.isBool())
        failType(value, "boolean"_L1);
    return value.toBool();
}

double number(const QJsonValue &value) {
    if (!value.isDouble())
        failType(value, "number"_L1);
    const double d = value.toDouble();
    if (!std::isfinite(d))
        fail(u"expected finite number"_s);
    return d;
}

qint64 integer(const QJsonValue &value) {
    if (!value.isDouble())
        failType(value, "integer"_L1);
    return safeInteger(value);
}

qint64 integerOrString(const QJsonValue &value) {
    if (value.isString())
        return digitsInteger(value.toString());
    if (!value.isDouble())
        failType(value, "integer or numeric string"_L1);
    return safeInteger(value);
}

// The number 42 and the string "42" give the same text. Strings are returned as they are, even
// when empty or not numeric.
QString id(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    if (!value.isDouble())
        failType(value, "string or integer"_L1);
    return QString::number(safeInteger(value));
}

QString nonEmptyId(const QJsonValue &value) {
    QString s = id(value);
    if (s.isEmpty())
        fail(u"must not be empty"_s);
    return s;
}

// Null counts as a value here; only undefined is refused.
QJsonValue anyValue(const QJsonValue &value) {
    if (value.isUndefined())
        failType(value, "value"_L1);
    return value;
}

QJsonObject anyObject(const QJsonValue &value) {
    if (!value.isObject())
        failType(value, "object"_L1);
    return value.toObject();
}

QJsonArray anyArray(const QJsonValue &value) {
    if (!value.isArray())
        failType(value, "array"_L1);
    return value.toArray();
}

namespace detail {

QString checkLength(QString text, qsizetype min, qsizetype max) {
    const qsizetype length = codePointLength(text);
    if (length < min)
        fail(min == 1 ? u"must not be empty"_s : u"must be at least "_s + QString::number(min) + u" characters"_s);
    if (length > max)
        fail(u"must be at most "_s + QString::number(max) + u" characters"_s);
    return text;
}

} // namespace detail

} // namespace plix::schema
