/*
 * Answers capability questions for an id by resolving its owning island from a fresh snapshot and
 * handing the result to the ownership and send rules. Nothing is cached here, so an answer follows
 * the list as it is at the moment of the call. The require methods ask the same question and also
 * show a toast on refusal.
 */
#include "core/islands/island_capability_gate.h"

namespace plix {

IslandCapabilityGate::IslandCapabilityGate(std::function<IslandListSnapshot()> islands,
                                           std::function<void(const QString &)> showToast)
    : islands_(std::move(islands)), showToast_(std::move(showToast)) {}

IslandOwnership IslandCapabilityGate::getIslandOwnership(const QString &id) const {
    // Without a reader the default snapshot has no list, which resolves to Unloaded and so leaves
    // just the baseline capabilities.
    const IslandListSnapshot list = islands_ ? islands_() : IslandListSnapshot{};
    return resolveIslandOwnership(list.islands, list.failed, id, list.ownership);
}

bool IslandCapabilityGate::isCrossRegionGroup(const QString &id) const {
    const IslandOwnership ownership = getIslandOwnership(id);
    return isCrossRegionIsland(ownership) && !ownership.privateChat;
}

bool IslandCapabilityGate::canUseIslandCapability(const QString &id, IslandCapability capability) const {
    return islandCapability(getIslandOwnership(id), capability);
}

bool IslandCapabilityGate::requireIslandCapability(const QString &id, IslandCapability capability) const {
    if (canUseIslandCapability(id, capability))
        return true;
    if (showToast_)
        showToast_(kIslandUnsupportedToast);
    return false;
}

bool IslandCapabilityGate::requireIslandSend(const QString &id, const IslandSendContent &content) const {
    // An empty result means the send may go ahead; otherwise the block itself selects the toast.
    const auto block = islandSendBlock(getIslandOwnership(id), content);
    if (!block)
        return true;
    if (showToast_)
        showToast_(islandSendBlockToast(*block));
    return false;
}

QString IslandCapabilityGate::islandCapabilityFlags(const QString &id) const {
    // The namespace is needed because this member hides the free function of the same name.
    return plix::islandCapabilityFlags(getIslandOwnership(id));
}

} // namespace plix
