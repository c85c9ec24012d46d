/*
 * Sorts code points by Unicode general category and scans UTF-16 text until the first one that
 * counts as an invisible control.
 */
#include "core/text/invisible_controls.h"

namespace plix {

bool isInvisibleControl(char32_t codePoint) noexcept {
    // Qt files lone surrogates under their private-use neighbours.
    if (QChar::isSurrogate(codePoint))
        return true;
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool containsInvisibleControl(QStringView text) noexcept {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i].unicode();
        // A valid pair is joined first, so U+E0001 (stored as DB40 DC01) is judged as one format
        // character; an unpaired half stays a surrogate and counts as a control.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (isInvisibleControl(codePoint))
            return true;
    }
    return false;
}

} // namespace plix
