/*
 * Loads icon images on a pool thread, then queues a call to the application object's thread, where
 * the pixmaps are made and the icon is set. Images travel between the threads as QImage, which may
 * be used off the UI thread.
 */
#include "shell/window_icon.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QWindow>

namespace plix::shell {

void setWindowIconInBackground(QWindow *window, const QStringList &imageFiles) {
    QThreadPool::globalInstance()->start([target = QPointer<QWindow>(window), imageFiles] {
        QList<QImage> images;
        for (const QString &file : imageFiles) {
            QImage image(file);
            if (!image.isNull())
                images << std::move(image);
        }
        if (images.isEmpty())
            return;
        // Pixmaps and the window belong to the UI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, images] {
                // The test and setIcon run in one call on the window's own thread, so the window
                // cannot be deleted between them.
                if (!target)
                    return;
                // One icon takes every decoded image, letting Qt pick the size that fits.
                QIcon icon;
                for (const QImage &image : images)
                    icon.addPixmap(QPixmap::fromImage(image));
                target->setIcon(icon);
            },
            Qt::QueuedConnection);
    });
}

} // namespace plix::shell
