#pragma once

#include "core/islands/island_ownership.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <optional>

namespace plix {

// Toast keys of refused features.
inline const QString kIslandUnsupportedToast = QStringLiteral("island.unsupported");
inline const QString kIslandTextTooLongToast = QStringLiteral("island.textTooLong");

// Longest text, in code points, a listed island accepts.
inline constexpr qsizetype kListedIslandMaxTextLength = 4000;

// The capability a screen path needs ("/notebook/…" needs notebook), or
// nullopt when it needs none.
std::optional<IslandCapability> capabilityForRoute(QStringView path);

enum class IslandSendBlock { Unsupported, TextTooLong };

// The toast that explains a block.
const QString &islandSendBlockToast(IslandSendBlock block);

// A message about to be sent: optional text, optional quote, media items by
// the capability each needs (image, video, voice, custom sticker, ...).
struct IslandSendContent {
    QString text; // empty: none
    bool hasQuote = false;
    QList<IslandCapability> media;
};

std::optional<IslandSendBlock> islandSendBlock(const IslandOwnership &ownership, const IslandSendContent &content);

// A saved favorite about to be sent into an island.
struct IslandFavoriteItem {
    QString itemType;                 // "TEXT", "IMAGE", ...
    std::optional<QString> payloadText; // payloadJson.text
    QString contentText;
};

// Only text may be favorited from a cross-region island.
bool canFavoriteIslandMessage(QStringView itemType, bool crossRegion);
std::optional<IslandSendBlock> islandFavoriteSendBlock(const IslandOwnership &ownership,
                                                       const IslandFavoriteItem &item);

} // namespace plix
