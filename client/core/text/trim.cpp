/*
 * Narrows a view from both ends; the QString overload copies only when something was cut.
 */
#include "core/text/trim.h"

namespace plix {

QStringView trim(QStringView text) noexcept {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimWhitespace(text[begin].unicode()))
        ++begin;
    // For all-blank text begin has already reached end, so the result is empty.
    while (end > begin && isTrimWhitespace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

QString trim(const QString &text) {
    const QStringView trimmed = trim(QStringView(text));
    if (trimmed.size() == text.size())
        return text;
    return trimmed.toString();
}

} // namespace plix
