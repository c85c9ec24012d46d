#pragma once

// Colours and underlines the web links of a plain text shown in a TextEdit,
// leaving the text itself plain (nothing in it is read as markup).

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QSyntaxHighlighter>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickTextDocument>

namespace plix::app {

class LinkHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit LinkHighlighter(QObject *parent = nullptr);

    QQuickTextDocument *textDocument() const { return textDocument_; }
    void setTextDocument(QQuickTextDocument *document);
    QColor color() const { return color_; }
    void setColor(const QColor &color);

signals:
    void textDocumentChanged();
    void colorChanged();

protected:
    void highlightBlock(const QString &text) override;

private:
    QPointer<QQuickTextDocument> textDocument_;
    QColor color_;
};

} // namespace plix::app
