#pragma once

#include "app/root/asset_reader.h"

#include <QtCore/QString>

namespace plix::app {

// Registers the four faces the screens use: Silkscreen and Silkscreen Bold,
// DM Mono and DM Mono Medium. When all four loaded (and only then: true),
// `bodyFamily` becomes the default for text that names no face.
bool loadAppFonts(const AssetReader &readAsset, const QString &bodyFamily);

} // namespace plix::app
