/*
 * Paints the tray's two pictures with QPainter on new premultiplied ARGB images, so the caller's
 * image stays as it was and its own pixel format does not matter.
 */
#include "shell/notify/tray_images.h"

#include <QtGui/QFont>
#include <QtGui/QPainter>

using namespace Qt::StringLiterals;

namespace plix::shell {

QString badgeLabel(qint64 count) {
    return count > 99 ? u"99+"_s : QString::number(count);
}

QImage trayImageWithBadge(const QImage &icon, qint64 count) {
    QImage image = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (count <= 0 || image.isNull())
        return image;
    const qreal side = image.width();
    // For an icon 64 px wide the disc is 35.84 px across and starts at x = 28.16, touching the top
    // and right edges.
    const qreal diameter = side * 0.56;
    const QRectF disc(side - diameter, 0, diameter, diameter);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFA, 0x51, 0x51));
    painter.drawEllipse(disc);
    const QString label = badgeLabel(count);
    QFont font;
    font.setBold(true);
    // Only "99+" has three characters; on that disc it gets 15 px digits instead of 21 px.
    font.setPixelSize(int(diameter * (label.size() >= 3 ? 0.42 : 0.6)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(disc, Qt::AlignCenter, label);
    return image;
}

QImage trayAlertImage(const QImage &normal) {
    QImage faded(normal.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it is cleared before the icon is blended in.
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.25);
    painter.drawImage(0, 0, normal);
    return faded;
}

} // namespace plix::shell
