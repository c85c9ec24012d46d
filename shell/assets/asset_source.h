#pragma once

#include "shell/assets/asset_entry.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace plix::shell {

// One client file as stored: its content type and its bytes (decompressed).
struct StoredAsset {
    QByteArray contentType;
    QByteArray body;
};

// Where client files come from. Implementations are immutable after
// construction: the QML engine asks from its loader threads.
class AssetSource {
public:
    virtual ~AssetSource() = default;
    // The file at exactly `path` ("/settings/desktop-login.qml"), if any.
    virtual std::optional<StoredAsset> find(const QString &path) const = 0;
};

// The compiled-in table.
class EmbeddedAssetSource final : public AssetSource {
public:
    explicit EmbeddedAssetSource(AssetTable table);
    std::optional<StoredAsset> find(const QString &path) const override;
    bool contains(const QString &path) const;

private:
    const AssetEntry *entry(const QString &path) const;
    AssetTable table_;
};

// The same files read from the source tree (PLIX_ASSET_DIR), for iterating on
// QML without rebuilding. Paths never leave the mounted folders.
class DirectoryAssetSource final : public AssetSource {
public:
    DirectoryAssetSource(const QString &sourceRoot, std::span<const AssetMount> mounts);
    std::optional<StoredAsset> find(const QString &path) const override;

private:
    struct Mount {
        QString urlPrefix; // "/" or "/assets/"
        QString dir;       // absolute, cleaned
    };
    std::optional<QString> filePath(const QString &path) const;
    std::vector<Mount> mounts_;
};

} // namespace plix::shell
