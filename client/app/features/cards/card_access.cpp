/*
 * Answers what cards may do in one conversation by asking a capability gate fed from the group
 * list store. Instead of a list, the gate gets a callback that builds a snapshot from the store's
 * islands, error and ownership. The returned function owns the gate, while the store is held by
 * reference and must outlive it.
 */
#include "app/features/cards/card_access.h"

#include "core/inbox/group_list_store.h"
#include "core/islands/island_capability_gate.h"

namespace plix::app {
namespace {

IslandFacts factsOf(const GroupSummary &summary) {
    IslandFacts facts;
    facts.spaceNo = summary.spaceNo;
    facts.conversationId = summary.conversationId;
    facts.directAiConversationId = summary.directAi ? summary.directAi->conversationId : QString();
    if (summary.capabilities)
        facts.capabilities = IslandCapabilitySet::fromNames(*summary.capabilities);
    facts.capabilitiesVersion = summary.capabilitiesVersion;
    facts.reachable = summary.reachable;
    facts.remote = summary.remote;
    facts.collaborationGroup = summary.collaborationGroup.has_value();
    return facts;
}

} // namespace

std::function<CardAccess(const QString &conversationId)> islandCardAccess(const GroupListStore &groups) {
    auto gate = std::make_shared<IslandCapabilityGate>(
        [&groups] {
            IslandListSnapshot snapshot;
            // While the store has no list, islands keeps its default; the error and ownership are
            // still passed on.
            if (groups.groups()) {
                QList<IslandFacts> islands;
                for (const GroupSummary &summary : *groups.groups())
                    islands.append(factsOf(summary));
                snapshot.islands = std::move(islands);
            }
            snapshot.failed = groups.error();
            snapshot.ownership = groups.ownership();
            return snapshot;
        },
        [](const QString &) {});
    // Copies of this function share one gate. Outside a cross-region island, read, write and
    // activate keep the defaults of CardAccess.
    return [gate](const QString &conversationId) {
        CardAccess access;
        access.crossRegion = isCrossRegionIsland(gate->getIslandOwnership(conversationId));
        if (access.crossRegion) {
            access.read = gate->canUseIslandCapability(conversationId, IslandCapability::Reminder);
            access.write = gate->canUseIslandCapability(conversationId, IslandCapability::ReminderWrite);
            access.activate = access.read;
        }
        return access;
    };
}

} // namespace plix::app
