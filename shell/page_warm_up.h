#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

class QQmlEngine;

namespace plix::shell {

// Starts compiling `pages` on the engine's loader thread, which is idle
// while the composition root is built. A page loaded later finds its types
// ready (or waits for the load already under way) instead of loading them
// then. The components stay with the engine, which keeps the types
// cached; a page that fails reports its errors when it is really loaded.
void warmUpPages(QQmlEngine *engine, const QList<QUrl> &pages);

} // namespace plix::shell
