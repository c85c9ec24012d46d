/*
 * Turns a request path into an ordered list of file names and returns the first one the source
 * holds. The list is built before any lookup, so each miss can log the name tried next. The store
 * keeps no state besides its const source.
 */
#include "shell/assets/asset_store.h"

#include "shell/shell_log.h"

#include <QtCore/QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

// The slash in "/qmldir" makes it match a whole file name, so "/a/myqmldir" is not an engine
// lookup. The comparison is case-sensitive.
bool isEngineLookup(const QString &path) {
    static const QStringList suffixes{u"/qmldir"_s, u".qml"_s, u".js"_s, u".mjs"_s, u".qmltypes"_s};
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const QString &s) { return path.endsWith(s); });
}

// "/settings/" yields "/settings/", "/settings.qml", "/settings/index.qml" and "/index.qml", in
// that order. For "/" the base is empty, leaving "/" and "/index.qml" once the repeated root page
// is removed.
QStringList candidates(const QString &path) {
    if (isEngineLookup(path))
        return {path};
    QString base = path;
    while (base.endsWith(u'/'))
        base.chop(1);
    QStringList names{path};
    if (!base.isEmpty())
        names << base + u".qml"_s;
    names << base + u"/index.qml"_s << kRootPage.toString();
    names.removeDuplicates();
    return names;
}

} // namespace

// The path needs its leading slash: a URL with a host and a relative path is invalid.
QUrl assetUrl(const QString &path) {
    QUrl url;
    url.setScheme(kAssetScheme.toString());
    url.setHost(kAssetHost.toString());
    url.setPath(path);
    return url;
}

AssetStore::AssetStore(std::unique_ptr<const AssetSource> source) : source_(std::move(source)) {}

std::optional<ServedAsset> AssetStore::serve(const QString &requestPath) const {
    const QString path = requestPath.startsWith(u'/') ? requestPath : u'/' + requestPath;
    const QStringList names = candidates(path);
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The matching name is returned, not the requested one, so "/settings" may come back as
        // "/settings.qml".
        if (auto asset = source_->find(names[i]))
            return ServedAsset{names[i], std::move(*asset)};
        if (i + 1 < names.size())
            qCInfo(lcShell).noquote() << "client file" << path << "not found as" << names[i] << "- trying"
                                      << names[i + 1];
    }
    // The engine asks every folder for a qmldir; a folder without one is normal.
    if (path.endsWith(u"/qmldir"))
        qCInfo(lcShell).noquote() << "client file" << path << "not found";
    else
        qCWarning(lcShell).noquote() << "client file" << path << "not found";
    return std::nullopt;
}

} // namespace plix::shell
