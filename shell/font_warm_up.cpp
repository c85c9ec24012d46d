#include "shell/font_warm_up.h"

#include <QtCore/QThreadPool>
#include <QtGui/QFontDatabase>

namespace plix::shell {

void warmUpFontsInBackground() {
    // Every function of the font database is thread-safe.
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
}

} // namespace plix::shell
