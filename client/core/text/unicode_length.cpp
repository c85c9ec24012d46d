/*
 * Measures UTF-16 text in code points and in UTF-8 bytes without converting it. Both loops step
 * over the second half of a surrogate pair so that it is not counted again.
 */
#include "core/text/unicode_length.h"

#include <QtCore/QChar>

namespace plix {

namespace {

bool startsPair(QStringView text, qsizetype i) {
    return QChar::isHighSurrogate(text[i].unicode()) && i + 1 < text.size()
        && QChar::isLowSurrogate(text[i + 1].unicode());
}

} // namespace

qsizetype codePointLength(QStringView text) noexcept {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (startsPair(text, i))
            ++i;
        ++count;
    }
    return count;
}

qsizetype utf8ByteLength(QStringView text) noexcept {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (startsPair(text, i)) {
            // Pairs must be tested before the 3-byte case, or their halves would count 6. "a"
            // followed by U+1F600 gives 1 + 4 = 5.
            bytes += 4;
            ++i;
        } else {
            bytes += 3; // BMP character or lone surrogate
        }
    }
    return bytes;
}

} // namespace plix
