#pragma once

#include <QtGui/QImage>

namespace plix::shell {

// The label of a count badge: the number, "99+" above 99.
QString badgeLabel(qint64 count);

// The tray's normal image: the application icon with the unread count in a
// red disc at its top right (none for 0).
QImage trayImageWithBadge(const QImage &icon, qint64 count);

// The alert phase of the blink: the icon faded, so the two phases differ on
// any panel colour.
QImage trayAlertImage(const QImage &normal);

} // namespace plix::shell
