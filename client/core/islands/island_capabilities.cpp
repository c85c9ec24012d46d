/*
 * Maps capabilities to and from their wire names and compares sets of them. The enum value is at
 * once the index into the name table and the bit number in a set, so enum order and table order
 * must change together.
 */
#include "core/islands/island_capabilities.h"

namespace plix {

QStringView islandCapabilityName(IslandCapability capability) {
    return ISLAND_CAPABILITIES[std::size_t(capability)];
}

std::optional<IslandCapability> islandCapabilityFromName(QStringView name) {
    for (std::size_t i = 0; i < ISLAND_CAPABILITIES.size(); ++i) {
        if (ISLAND_CAPABILITIES[i] == name)
            return IslandCapability(i);
    }
    return std::nullopt;
}

IslandCapabilitySet IslandCapabilitySet::fromNames(const QList<QString> &names) {
    IslandCapabilitySet set;
    for (const QString &name : names) {
        if (const auto capability = islandCapabilityFromName(name))
            set.insert(*capability);
    }
    return set;
}

// Collaboration groups are asked about the read form, so PhotoWrite is looked up as Photo.
// Capabilities without such a pair pass through unchanged.
IslandCapability collaborationGroupAlias(IslandCapability capability) {
    switch (capability) {
    case IslandCapability::PhotoWrite:
        return IslandCapability::Photo;
    case IslandCapability::AgentPersonaWrite:
        return IslandCapability::AgentPersona;
    case IslandCapability::AgentReplyModeWrite:
        return IslandCapability::AgentReplyMode;
    case IslandCapability::ReminderWrite:
        return IslandCapability::Reminder;
    case IslandCapability::NotebookWrite:
        return IslandCapability::Notebook;
    default:
        return capability;
    }
}

bool renderingCapabilitiesChanged(const std::optional<IslandCapabilitySet> &previous,
                                  const std::optional<IslandCapabilitySet> &next) {
    // Masking both sides makes a change in, say, Notebook count as no change. An absent list
    // stands for the full rendering set, so going from absent to a list that holds all of these
    // also returns false.
    const IslandCapabilitySet before = previous.value_or(kRenderingIslandCapabilities) & kRenderingIslandCapabilities;
    const IslandCapabilitySet after = next.value_or(kRenderingIslandCapabilities) & kRenderingIslandCapabilities;
    return before != after;
}

} // namespace plix
