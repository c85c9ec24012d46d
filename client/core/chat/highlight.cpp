/*
 * Cuts a text at the occurrences of the trimmed keyword, left to right, so that the segments
 * joined in order give the text back.
 */
#include "core/chat/highlight.h"

#include "core/text/trim.h"

namespace plix {

QList<TextSegment> highlightSegments(const QString &text, const QString &keyword) {
    const QString needle = trim(keyword);
    QList<TextSegment> out;
    if (needle.isEmpty()) {
        if (!text.isEmpty())
            out.append({text, false});
        return out;
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(needle, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        if (at > from)
            out.append({text.mid(from, at - from), false});
        out.append({text.mid(at, needle.size()), true});
        // Hits do not overlap: "ana" in "banana" gives "b", the hit "ana" and "na".
        from = at + needle.size();
    }
    if (from < text.size())
        out.append({text.mid(from), false});
    return out;
}

} // namespace plix
