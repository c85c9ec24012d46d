#pragma once

#include <QtCore/QtGlobal>

namespace plix {

// The card catalog this client renders; templates needing a newer one are refused.
inline constexpr int kCardCatalogVersion = 5;

inline constexpr int kCardMaxNodes = 200;
inline constexpr int kCardMaxDepth = 12;
// Items of a `list`, persons of `avatars`.
inline constexpr int kCardMaxListItems = 20;
// Rows of a reminder stack: each row is drawn, so they count like nodes.
inline constexpr int kCardMaxStackRows = kCardMaxNodes;
inline constexpr qsizetype kCardMaxTextUnits = 1000;
inline constexpr qsizetype kCardMaxTextCodePoints = 500;
inline constexpr qsizetype kCardMaxUrlLength = 4096;

} // namespace plix
