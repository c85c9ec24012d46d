#pragma once

#include "shell/assets/asset_source.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>
#include <optional>

namespace plix::shell {

// The private scheme the client's files are served under, the root page, and
// the page the window shows while the composition root is built.
inline constexpr QStringView kAssetScheme = u"plix-client";
inline constexpr QStringView kAssetHost = u"app";
inline constexpr QStringView kRootPage = u"/index.qml";
inline constexpr QStringView kStartPage = u"/starting.qml";

// plix-client://app<path>
QUrl assetUrl(const QString &path);

struct ServedAsset {
    QString path; // the file that answered
    StoredAsset asset;
};

// Answers a request path with the lookup order of a single-page client: the
// exact file, then the path as a page (".qml"), then the folder's index page,
// then the root page. Requests the QML engine makes for its own use (qmldir,
// components, scripts) get the exact file or nothing: a component or module
// answered with the root page would instantiate the wrong thing.
class AssetStore {
public:
    explicit AssetStore(std::unique_ptr<const AssetSource> source);

    std::optional<ServedAsset> serve(const QString &requestPath) const;

private:
    std::unique_ptr<const AssetSource> source_;
};

} // namespace plix::shell
