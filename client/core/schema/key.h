#pragma once

#include <QtCore/QLatin1StringView>

#include <cstddef>

namespace plix::schema {

// A field name or fixed text written in a schema: a string literal or a
// QLatin1StringView. Literals convert implicitly so that schemas read
// `o.required("spaceNo", schema::string)` under QT_NO_CAST_FROM_ASCII.
class Key {
public:
    template<std::size_t N>
    constexpr Key(const char (&literal)[N]) noexcept : view_(literal, qsizetype(N - 1)) {}
    constexpr Key(QLatin1StringView view) noexcept : view_(view) {}

    constexpr QLatin1StringView view() const noexcept { return view_; }

private:
    QLatin1StringView view_;
};

} // namespace plix::schema
