#pragma once

#include <QtCore/QStringList>

class QWindow;

namespace plix::shell {

// Decoding the icon's images (PNG files up to 256 px) takes longer than a
// frame, so it runs on a pool thread and the icon is set once they are read.
// Unreadable files are left out; with none readable the window keeps its
// icon. A window gone meanwhile is left alone.
void setWindowIconInBackground(QWindow *window, const QStringList &imageFiles);

} // namespace plix::shell
