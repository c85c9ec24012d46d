#pragma once

// Web addresses inside a plain message text, so the row can make them
// clickable without turning the text into rich text.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>

namespace plix::app {

struct WebLink {
    qsizetype start = 0;  // in UTF-16 units of the text
    qsizetype length = 0;
    QString url;          // the text of the link, an absolute http or https URL
    bool operator==(const WebLink &) const = default;
};

// Every "http://" or "https://" address not preceded by a Latin letter,
// digit or underscore, up to white space, without the sentence's closing
// punctuation or an unbalanced closing bracket. Anything the web-link check
// refuses stays text.
QList<WebLink> findWebLinks(QStringView text);

// The link covering `position` (a cursor position of the text), or "".
QString webLinkAt(QStringView text, qsizetype position);

} // namespace plix::app
