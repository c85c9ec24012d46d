#pragma once

// Splitting a search result into hit and non-hit pieces. The keyword is text to
// find (case-insensitive, on the original text), never a pattern.

#include <QtCore/QList>
#include <QtCore/QString>

namespace plix {

struct TextSegment {
    QString text;
    bool hit = false;
    bool operator==(const TextSegment &) const = default;
};

QList<TextSegment> highlightSegments(const QString &text, const QString &keyword);

} // namespace plix
