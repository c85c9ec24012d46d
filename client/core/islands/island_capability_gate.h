#pragma once

#include "core/islands/island_send_rules.h"

#include <functional>

namespace plix {

// The island list as the list store holds it now.
struct IslandListSnapshot {
    std::optional<QList<IslandFacts>> islands; // nullopt before the first load
    bool failed = false;
    QHash<QString, QString> ownership; // conversation id -> island number
};

// The one question every feature asks ("does this island allow X?") and the
// toast it shows when the answer is no.
class IslandCapabilityGate {
public:
    // `islands` reads the list store; `showToast` shows a locale key.
    IslandCapabilityGate(std::function<IslandListSnapshot()> islands, std::function<void(const QString &)> showToast);

    IslandOwnership getIslandOwnership(const QString &id) const;
    // Cross-region, and not the island's private AI chat.
    bool isCrossRegionGroup(const QString &id) const;
    bool canUseIslandCapability(const QString &id, IslandCapability capability) const;
    // False after showing "island.unsupported".
    bool requireIslandCapability(const QString &id, IslandCapability capability) const;
    // False after showing the block's toast.
    bool requireIslandSend(const QString &id, const IslandSendContent &content) const;
    QString islandCapabilityFlags(const QString &id) const;

private:
    std::function<IslandListSnapshot()> islands_;
    std::function<void(const QString &)> showToast_;
};

} // namespace plix
