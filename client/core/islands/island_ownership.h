#pragma once

#include "core/islands/island_capabilities.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace plix {

// What the capability rules read from one island of the island list.
struct IslandFacts {
    QString spaceNo;
    QString conversationId;         // the group conversation
    QString directAiConversationId; // empty without a private AI conversation
    std::optional<IslandCapabilitySet> capabilities; // nullopt: the card lists none
    std::optional<qint64> capabilitiesVersion;
    std::optional<bool> reachable;
    bool remote = false;
    bool collaborationGroup = false;

    bool operator==(const IslandFacts &) const = default;
};

// From an island card as the session keeps it (readSpaceCard checked the
// capability fields' types).
IslandFacts islandFactsFromCard(const QJsonObject &card);
QList<IslandFacts> islandFactsFromCards(const QList<QJsonObject> &cards);

enum class IslandOwnershipStatus {
    Unloaded, // the island list is not loaded yet
    Failed,   // the island list failed to load
    Unknown,  // no island matches
    Ordinary, // the island lists no capabilities and is not remote
    Listed,   // the island lists its capabilities (or is remote)
};

struct IslandOwnership {
    IslandOwnershipStatus status = IslandOwnershipStatus::Unloaded;
    IslandFacts island; // for Ordinary and Listed
    // Listed only: the id is the island's private AI conversation.
    bool privateChat = false;
};

// Which island a conversation id, private-chat id or island number belongs
// to. `groups` is nullopt until the list loads; `ownershipMap` maps
// conversation ids to island numbers.
IslandOwnership resolveIslandOwnership(const std::optional<QList<IslandFacts>> &groups, bool error, const QString &id,
                                       const QHash<QString, QString> &ownershipMap);

// Whether the island allows `capability`.
bool islandCapability(const IslandOwnership &ownership, IslandCapability capability);

// Listed and not a collaboration group.
bool isCrossRegionIsland(const IslandOwnership &ownership);

// One '1' or '0' per capability in list order: a screen that keeps this
// string redraws only when a flag changes.
QString islandCapabilityFlags(const IslandOwnership &ownership);

} // namespace plix
