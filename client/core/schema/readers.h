#pragma once

#include "core/errors/error.h"
#include "core/schema/key.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <functional>
#include <initializer_list>
#include <type_traits>
#include <utility>

// Readers turn one QJsonValue into a typed value or throw ValidationError.
// A reader is any callable `T(const QJsonValue &)`; the ones here cover the
// wire's scalars, and records are plain functions built on schema::Object.
namespace plix::schema {

// Largest integer the service sends (and JavaScript represents exactly).
inline constexpr qint64 kMaxSafeInteger = 9'007'199'254'740'991;

template<typename Read>
using ReadResult = std::remove_cvref_t<std::invoke_result_t<Read &, const QJsonValue &>>;

// Throws a ValidationError for the current value; the readers above it add the path.
[[noreturn]] void fail(QString problem);
// Throws "expected <expected>, got <type of value>".
[[noreturn]] void failType(const QJsonValue &value, QLatin1StringView expected);
// "null", "boolean", "number", "string", "array", "object" or "nothing".
QLatin1StringView typeName(const QJsonValue &value) noexcept;

QString string(const QJsonValue &value);
QString nonEmptyString(const QJsonValue &value);
// Trimmed as String.prototype.trim does.
QString trimmedString(const QJsonValue &value);
QString trimmedNonEmptyString(const QJsonValue &value);
bool boolean(const QJsonValue &value);
// Any finite number.
double number(const QJsonValue &value);
// An integral number within ±kMaxSafeInteger; refuses fractions and non-finite values.
qint64 integer(const QJsonValue &value);
// As integer, or a string of decimal digits with an optional leading "-".
qint64 integerOrString(const QJsonValue &value);
// An identifier sent as a string, or as an integer (given back in decimal).
QString id(const QJsonValue &value);
QString nonEmptyId(const QJsonValue &value);
// Values carried along without a schema.
QJsonValue anyValue(const QJsonValue &value);
QJsonObject anyObject(const QJsonValue &value);
QJsonArray anyArray(const QJsonValue &value);

// Reader of a string that must be one of `allowed` (literals, which outlive
// the reader).
inline auto oneOf(std::initializer_list<QStringView> allowed) {
    return [values = QList<QStringView>(allowed)](const QJsonValue &value) {
        QString text = string(value);
        if (!values.contains(text))
            fail(QStringLiteral("unknown value"));
        return text;
    };
}

// Reader of an integer within [min, max].
inline auto integerIn(qint64 min, qint64 max) {
    return [min, max](const QJsonValue &value) {
        const qint64 n = integer(value);
        if (n < min)
            fail(QStringLiteral("must be at least ") + QString::number(min));
        if (n > max)
            fail(QStringLiteral("must be at most ") + QString::number(max));
        return n;
    };
}

namespace detail {
QString checkLength(QString text, qsizetype min, qsizetype max);
}

// Reader of a string of min..max code points.
inline auto stringLength(qsizetype min, qsizetype max) {
    return [min, max](const QJsonValue &value) { return detail::checkLength(string(value), min, max); };
}
// Reader of a string of min..max code points after trimming; gives the trimmed text.
inline auto trimmedStringLength(qsizetype min, qsizetype max) {
    return [min, max](const QJsonValue &value) { return detail::checkLength(trimmedString(value), min, max); };
}

// Reader that accepts exactly the string `text`.
inline auto literal(Key text) {
    return [text](const QJsonValue &value) {
        QString s = string(value);
        if (s != text.view())
            fail(QStringLiteral("expected \"") + text.view() + QStringLiteral("\""));
        return s;
    };
}

// Reader that applies `read`, then refuses results for which `accept` is false.
template<typename Read, typename Accept>
auto where(Read read, Accept accept, Key problem) {
    return [read = std::move(read), accept = std::move(accept), problem](const QJsonValue &value) {
        auto result = std::invoke(read, value);
        if (!std::invoke(accept, std::as_const(result)))
            fail(problem.view().toString());
        return result;
    };
}

} // namespace plix::schema
