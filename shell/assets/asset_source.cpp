/*
 * Finds a client file's bytes and content type by URL path, either in the compiled-in Brotli table
 * or in a source tree on disk. The table lookup is a binary search followed by a full
 * decompression on every call. The disk lookup maps the path through the mounts to a file, then
 * reads it or, for an absent qmldir, builds one from the folder's listing. Results are not cached,
 * so lookups share only what the constructors set.
 */
#include "shell/assets/asset_source.h"

#include "shell/assets/content_type.h"
#include "shell/assets/qmldir_text.h"
#include "shell/shell_log.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <brotli/decode.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

QByteArray toBytes(std::string_view text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<QByteArray> decompress(const AssetEntry &entry) {
    QByteArray out(qsizetype(entry.originalSize), Qt::Uninitialized);
    // Capacity going in, bytes written coming out. Comparing it afterwards rejects a stream that
    // decodes short, which would leave uninitialized bytes at the end of `out`.
    std::size_t size = entry.originalSize;
    const auto result = BrotliDecoderDecompress(entry.compressedSize, entry.data, &size,
                                                reinterpret_cast<uint8_t *>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != entry.originalSize)
        return std::nullopt;
    return out;
}

bool isQmldir(const QString &path) {
    return path == u"qmldir" || path.endsWith(u"/qmldir");
}

} // namespace

EmbeddedAssetSource::EmbeddedAssetSource(AssetTable table) : table_(table) {}

// The result points into the table, not to a copy. Entries must be sorted by the bytes of their
// UTF-8 paths, or the search can miss a file that is present.
const AssetEntry *EmbeddedAssetSource::entry(const QString &path) const {
    const QByteArray key = path.toUtf8();
    const std::string_view wanted(key.constData(), std::size_t(key.size()));
    const auto it = std::lower_bound(table_.entries.begin(), table_.entries.end(), wanted,
                                     [](const AssetEntry &e, std::string_view p) { return e.path < p; });
    // The search stops at the first path not less than the key, which may be a neighbour, so
    // equality is still tested.
    return it != table_.entries.end() && it->path == wanted ? &*it : nullptr;
}

bool EmbeddedAssetSource::contains(const QString &path) const {
    return entry(path) != nullptr;
}

std::optional<StoredAsset> EmbeddedAssetSource::find(const QString &path) const {
    const AssetEntry *found = entry(path);
    if (!found)
        return std::nullopt;
    auto body = decompress(*found);
    if (!body) {
        qCWarning(lcShell) << "client file" << path << "is corrupt";
        return std::nullopt;
    }
    return StoredAsset{toBytes(found->contentType), std::move(*body)};
}

DirectoryAssetSource::DirectoryAssetSource(const QString &sourceRoot, std::span<const AssetMount> mounts) {
    for (const auto &mount : mounts) {
        QString prefix = QString::fromUtf8(toBytes(mount.urlPrefix));
        // With the slash, "/assets" becomes "/assets/" and no longer matches "/assetsx/a.png".
        if (!prefix.endsWith(u'/'))
            prefix += u'/';
        const QString dir = QDir::cleanPath(QDir(sourceRoot).absoluteFilePath(QString::fromUtf8(toBytes(mount.sourceDir))));
        mounts_.push_back({prefix, dir});
    }
    // Longest prefix first, so "/assets/x" is not looked for in "/".
    std::sort(mounts_.begin(), mounts_.end(),
              [](const Mount &a, const Mount &b) { return a.urlPrefix.size() > b.urlPrefix.size(); });
}

std::optional<QString> DirectoryAssetSource::filePath(const QString &path) const {
    // Whole segments are compared: "/a/../b" is refused, while "/a..b" passes.
    if (path.contains(u'\\') || path.contains(QChar(0)) || path.split(u'/').contains(u".."_s))
        return std::nullopt;
    for (const auto &mount : mounts_) {
        if (!path.startsWith(mount.urlPrefix))
            continue;
        // For prefix "/assets/", "/assets/img/a.png" leaves "img/a.png" to append to the folder. A
        // path equal to the prefix cleans to the folder itself and fails the next test.
        const QString file = QDir::cleanPath(mount.dir + u'/' + path.mid(mount.urlPrefix.size()));
        if (file.startsWith(mount.dir + u'/'))
            return file;
    }
    return std::nullopt;
}

std::optional<StoredAsset> DirectoryAssetSource::find(const QString &path) const {
    const auto file = filePath(path);
    if (!file || isBuildSource(QFileInfo(*file).fileName().toStdString()))
        return std::nullopt;
    const QByteArray type = toBytes(contentTypeForPath(std::string_view(path.toUtf8().constData())));
    QFile in(*file);
    if (QFileInfo(*file).isFile() && in.open(QIODevice::ReadOnly))
        return StoredAsset{type, in.readAll()};
    // A qmldir on disk has already been returned above, so a generated one never replaces it.
    if (!isQmldir(path))
        return std::nullopt;
    std::vector<std::string> names;
    const auto entries = QDir(QFileInfo(*file).path()).entryList(QDir::Files);
    for (const auto &name : entries)
        names.push_back(name.toStdString());
    const std::string text = generatedQmldir(std::move(names));
    if (text.empty())
        return std::nullopt;
    return StoredAsset{type, QByteArray::fromStdString(text)};
}

} // namespace plix::shell
