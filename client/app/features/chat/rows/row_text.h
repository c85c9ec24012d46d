#pragma once

// Pure text helpers the chat rows call from QML: singleton RowText of Plix.App.

#include <QtCore/QObject>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

namespace plix::app {

class RowText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Whether a plain text holds a web link (findWebLinks).
    Q_INVOKABLE static bool hasWebLink(const QString &text);
    // The web link under a cursor position of a plain text, or "".
    Q_INVOKABLE static QString webLinkAt(const QString &text, int position);
    // The rich text a Markdown row may show: `html` when it holds only the tags
    // and attributes the chat's Markdown rendering writes (so it can make the
    // text engine fetch nothing: no images, style sheets or backgrounds),
    // otherwise its words escaped as text.
    Q_INVOKABLE static QString richText(const QString &html);
    // The words of the chat's escaped rich text, for screen readers and copying.
    Q_INVOKABLE static QString plainFromHtml(const QString &html);
    // A peer's name as one isolated run, for composing into a sentence.
    Q_INVOKABLE static QString isolated(const QString &name);
    // "m:ss", or "h:mm:ss" from an hour; "" for no length.
    Q_INVOKABLE static QString duration(double ms);
    // The box a picture of `width` x `height` (upright) takes before it loads:
    // its shape, shrunk to fit maxSide x maxSide, no side under minSide; a
    // picture of unknown size gets a 4:3 box.
    Q_INVOKABLE static QSizeF mediaBox(double width, double height, double maxSide, double minSide);
    // What a row may load: http and https addresses, and local files only for
    // the user's own sends still on their way (their picture is on this
    // machine). Anything else loads nothing.
    Q_INVOKABLE static QString mediaSource(const QString &url, bool localAllowed);
};

} // namespace plix::app
