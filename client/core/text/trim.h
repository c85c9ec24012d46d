#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

namespace plix {

// True for the white space and line terminators that ECMAScript's
// String.prototype.trim removes: U+0009-U+000D, U+0020, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF. The
// service trims with this set, so we must too (QString::trimmed strips U+0085
// and keeps U+FEFF).
constexpr bool isTrimWhitespace(char16_t c) noexcept {
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0xA0)
        return false;
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029
        || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// `text` without leading and trailing white space, as String.prototype.trim.
QStringView trim(QStringView text) noexcept;
// Same, sharing the data of `text` when nothing is cut.
QString trim(const QString &text);

} // namespace plix
