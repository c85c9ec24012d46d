#pragma once

#include "app/root/asset_reader.h"

#include <QtGui/QFont>

namespace plix::app {

// Registers the four faces the screens use: Silkscreen and Silkscreen Bold,
// DM Mono and DM Mono Medium. When all four loaded (and only then: true),
// `applicationFont` becomes the application's font.
bool loadAppFonts(const AssetReader &readAsset, const QFont &applicationFont);

} // namespace plix::app
