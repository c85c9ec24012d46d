#pragma once

// Markdown in text messages: the heuristic that tells whether a text looks
// like Markdown, and the rendering of MARKDOWN-format texts to the rich-text
// subset of HTML the chat draws. Raw HTML in the source stays text.

#include <QtCore/QString>

#include <functional>

namespace plix {

bool looksLikeMarkdown(QStringView text);

// Whether a link target may become a link; refused targets keep their text only.
using MarkdownLinkCheck = std::function<bool(const QString &url)>;
// Accepts absolute http and https URLs.
bool isWebLink(const QString &url);

// Every text is escaped; images show their description only, so rendering
// never loads anything.
QString renderMarkdownHtml(const QString &markdown, const MarkdownLinkCheck &linkCheck = isWebLink);

} // namespace plix
