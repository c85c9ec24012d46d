#pragma once

#include "app/root/asset_reader.h"

namespace plix::app {

// Registers the four faces the screens use: Silkscreen and Silkscreen Bold,
// DM Mono and DM Mono Medium. True when all four loaded.
bool loadAppFonts(const AssetReader &readAsset);

} // namespace plix::app
