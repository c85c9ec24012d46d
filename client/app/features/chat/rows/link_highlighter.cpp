/*
 * Styles web links through QSyntaxHighlighter, which calls highlightBlock again for blocks whose
 * text changes. Attaching a document starts a first pass, and a new colour needs an explicit one.
 */
#include "app/features/chat/rows/link_highlighter.h"

#include "app/features/chat/rows/web_links.h"

#include <QtGui/QTextCharFormat>

namespace plix::app {

LinkHighlighter::LinkHighlighter(QObject *parent) : QSyntaxHighlighter(parent) {}

void LinkHighlighter::setTextDocument(QQuickTextDocument *document) {
    if (document == textDocument_)
        return;
    textDocument_ = document;
    // A null document detaches the highlighter.
    setDocument(document ? document->textDocument() : nullptr);
    emit textDocumentChanged();
}

void LinkHighlighter::setColor(const QColor &color) {
    if (color == color_)
        return;
    color_ = color;
    rehighlight();
    emit colorChanged();
}

// A link never spans a line break, so each block is enough.
void LinkHighlighter::highlightBlock(const QString &text) {
    QTextCharFormat format;
    format.setForeground(color_);
    format.setFontUnderline(true);
    // Formats do not carry over between passes, so text that stops being a link loses its styling.
    for (const WebLink &link : findWebLinks(text))
        setFormat(int(link.start), int(link.length), format);
}

} // namespace plix::app
