#pragma once

#include "core/schema/key.h"
#include "core/schema/readers.h"

#include <QtCore/QString>

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <type_traits>

namespace plix::schema {

// One wire name of an enumeration. Tables are written once per enum:
//   constexpr schema::EnumName<Status> kStatusNames[] = {{"PENDING", Status::Pending}, ...};
template<typename E>
struct EnumName {
    Key name;
    E value;
};

// An enumeration read leniently: `value` is the fallback when the text is
// not one we know; `raw` always holds the text as sent.
template<typename E>
struct OpenEnum {
    E value{};
    QString raw;
    bool known = false;

    bool operator==(const OpenEnum &) const = default;
};

// The value named `text` in a table (an array of EnumName or a std::array of them).
template<typename Names>
auto lookupEnum(const Names &names, QStringView text) {
    using E = std::remove_cvref_t<decltype(std::data(names)->value)>;
    for (const EnumName<E> &entry : names) {
        if (text == entry.name.view())
            return std::optional<E>(entry.value);
    }
    return std::optional<E>();
}

// The wire name of `value`, or an empty view when the table lacks it.
template<typename E, std::size_t N>
QLatin1StringView nameOf(const EnumName<E> (&names)[N], E value) {
    for (const EnumName<E> &entry : names) {
        if (entry.value == value)
            return entry.name.view();
    }
    return {};
}

// Reader that refuses any text not in `names`.
template<typename E, std::size_t N>
auto enumeration(const EnumName<E> (&names)[N]) {
    return [table = std::to_array(names)](const QJsonValue &value) {
        const std::optional<E> e = lookupEnum(table, string(value));
        if (!e)
            fail(QStringLiteral("unknown value"));
        return *e;
    };
}

// Reader that maps text not in `names` to `fallback` and keeps it as raw text.
// The value must still be a string.
template<typename E, std::size_t N>
auto lenientEnum(const EnumName<E> (&names)[N], E fallback) {
    return [table = std::to_array(names), fallback](const QJsonValue &value) {
        OpenEnum<E> result;
        result.raw = string(value);
        const std::optional<E> e = lookupEnum(table, result.raw);
        result.known = e.has_value();
        result.value = e.value_or(fallback);
        return result;
    };
}

} // namespace plix::schema
