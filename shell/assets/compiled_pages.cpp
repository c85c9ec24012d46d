/*
 * Maps a page path to its qrc URL after checking that the resource exists.
 */
#include "shell/assets/compiled_pages.h"

#include <QtCore/QFile>

using namespace Qt::StringLiterals;

namespace plix::shell {

std::optional<QUrl> compiledPageUrl(const QString &path) {
    const QString resource = kCompiledPagesRoot.toString() + path;
    // QFile needs the ":" form of a resource name, QUrl the qrc scheme.
    if (!path.startsWith(u'/') || !QFile::exists(u':' + resource))
        return std::nullopt;
    QUrl url;
    url.setScheme(u"qrc"_s);
    url.setPath(resource);
    return url;
}

} // namespace plix::shell
