#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <optional>

namespace plix::app {

// The entry points of the HEIF module (libplix-heif.so), which alone links
// libheif and its codecs, so a start loads none of them. Built in this tree
// with the same compiler and Qt as the client; `version` changes with them.
struct HeifModuleApi {
    static constexpr int kVersion = 1;
    int version = kVersion;
    std::optional<QSize> (*size)(const QByteArray &bytes) = nullptr;
    QImage (*decode)(const QByteArray &bytes) = nullptr;
};

} // namespace plix::app

// The symbol the client looks up after loading the module.
#define PLIX_HEIF_MODULE_ENTRY "plixHeifModule"
