#pragma once

// Layout of the client file table that tools/asset_packer writes at build
// time. Kept free of Qt so that the host tool and the shell share it.

#include <cstddef>
#include <span>
#include <string_view>

namespace plix::shell {

// One client file, Brotli-compressed. `path` is absolute within the client's
// URL space ("/settings/desktop-login.qml").
struct AssetEntry {
    std::string_view path;
    std::string_view contentType;
    const unsigned char *data;
    std::size_t compressedSize;
    std::size_t originalSize;
};

// Where a source folder appears in the URL space ("/" for the QML pages,
// "/assets" for images, ...); `sourceDir` is relative to the source tree and
// lets a development build serve the files straight from disk.
struct AssetMount {
    std::string_view urlPrefix;
    std::string_view sourceDir;
};

struct AssetTable {
    std::span<const AssetEntry> entries; // sorted by path
    std::span<const AssetMount> mounts;
};

// The client's own files, compiled into the plix executable.
AssetTable embeddedAssets();

} // namespace plix::shell
