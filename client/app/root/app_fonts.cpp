/*
 * Reads and registers each face in turn, going on after a failure so that every face that fails is
 * logged.
 */
#include "app/root/app_fonts.h"

#include "core/logging/categories.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>

using namespace Qt::StringLiterals;

namespace plix::app {

bool loadAppFonts(const AssetReader &readAsset, const QFont &applicationFont) {
    bool all = true;
    for (const QString &face : {u"Silkscreen-Regular"_s, u"Silkscreen-Bold"_s, u"DMMono-Regular"_s, u"DMMono-Medium"_s}) {
        const auto bytes = readAsset(u"/assets/fonts/%1.ttf"_s.arg(face));
        // Qt returns -1 for data it cannot load. The test for missing bytes comes first because
        // the second half dereferences them.
        if (!bytes || QFontDatabase::addApplicationFontFromData(*bytes) < 0) {
            qCWarning(lcApp).noquote() << "font face not loaded:" << face;
            all = false;
        }
    }
    if (all)
        QGuiApplication::setFont(applicationFont);
    return all;
}

} // namespace plix::app
