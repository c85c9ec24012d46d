#include "app/root/app_fonts.h"

#include "core/logging/categories.h"

#include <QtGui/QFontDatabase>

using namespace Qt::StringLiterals;

namespace plix::app {

bool loadAppFonts(const AssetReader &readAsset) {
    bool all = true;
    for (const QString &face : {u"Silkscreen-Regular"_s, u"Silkscreen-Bold"_s, u"DMMono-Regular"_s, u"DMMono-Medium"_s}) {
        const auto bytes = readAsset(u"/assets/fonts/%1.woff"_s.arg(face));
        if (!bytes || QFontDatabase::addApplicationFontFromData(*bytes) < 0) {
            qCWarning(lcApp).noquote() << "font face not loaded:" << face;
            all = false;
        }
    }
    return all;
}

} // namespace plix::app
