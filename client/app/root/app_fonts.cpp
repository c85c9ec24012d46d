#include "app/root/app_fonts.h"

#include "core/logging/categories.h"

#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>

using namespace Qt::StringLiterals;

namespace plix::app {

bool loadAppFonts(const AssetReader &readAsset, const QString &bodyFamily) {
    bool all = true;
    for (const QString &face : {u"Silkscreen-Regular"_s, u"Silkscreen-Bold"_s, u"DMMono-Regular"_s, u"DMMono-Medium"_s}) {
        const auto bytes = readAsset(u"/assets/fonts/%1.ttf"_s.arg(face));
        if (!bytes || QFontDatabase::addApplicationFontFromData(*bytes) < 0) {
            qCWarning(lcApp).noquote() << "font face not loaded:" << face;
            all = false;
        }
    }
    if (all) {
        // Otherwise such text asks for the system's sans-serif alias, a
        // lookup and a face of its own.
        QFont body(bodyFamily);
        body.setPixelSize(14);
        QGuiApplication::setFont(body);
    }
    return all;
}

} // namespace plix::app
