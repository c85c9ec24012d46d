#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace plix::app {

// The desktop's file dialog through the XDG portal (org.freedesktop.portal.
// FileChooser), so the client needs no widget toolkit: photos and videos,
// several at once. The answer comes as chosen() or failed().
class FileChooser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // One dialog at a time; a second call while one is open is ignored.
    Q_INVOKABLE void openMedia(const QString &title, const QString &filterName);

signals:
    void chosen(const QList<QUrl> &urls);
    void failed(); // no portal answered

private slots:
    void onResponse(uint response, const QVariantMap &results);

private:
    QString request_;
};

} // namespace plix::app
