/*
 * Turns island cards into facts, finds the island that an id belongs to, and decides from that
 * match what is allowed. The status carries the decision: without a loaded list the baseline set
 * applies, an unmatched or ordinary island allows everything, and a listed one allows what it
 * names. Private chats and collaboration groups then adjust the listed case.
 */
#include "core/islands/island_ownership.h"

#include <QtCore/QJsonArray>

using namespace Qt::StringLiterals;

namespace plix {

IslandFacts islandFactsFromCard(const QJsonObject &card) {
    IslandFacts facts;
    facts.spaceNo = card.value(u"spaceNo"_s).toString();
    facts.conversationId = card.value(u"group"_s).toObject().value(u"conversationId"_s).toString();
    facts.directAiConversationId = card.value(u"directAi"_s).toObject().value(u"conversationId"_s).toString();
    // An empty array still sets the field, to an empty set. That differs from no array: a
    // non-remote island with an empty set is Listed and refuses everything, while one with no set
    // is Ordinary and allows everything.
    if (const QJsonValue list = card.value(u"capabilities"_s); list.isArray()) {
        QList<QString> names;
        // An entry that is not a string becomes an empty name, which matches no capability and is
        // skipped.
        for (const QJsonValue &name : list.toArray())
            names.append(name.toString());
        facts.capabilities = IslandCapabilitySet::fromNames(names);
    }
    if (const QJsonValue version = card.value(u"capabilitiesVersion"_s); version.isDouble())
        facts.capabilitiesVersion = qint64(version.toDouble());
    if (const QJsonValue reachable = card.value(u"reachable"_s); reachable.isBool())
        facts.reachable = reachable.toBool();
    facts.remote = card.value(u"remote"_s).toBool();
    // Only the presence of an object matters; its contents are not read.
    facts.collaborationGroup = card.value(u"collaborationGroup"_s).isObject();
    return facts;
}

QList<IslandFacts> islandFactsFromCards(const QList<QJsonObject> &cards) {
    QList<IslandFacts> facts;
    facts.reserve(cards.size());
    for (const QJsonObject &card : cards)
        facts.append(islandFactsFromCard(card));
    return facts;
}

IslandOwnership resolveIslandOwnership(const std::optional<QList<IslandFacts>> &groups, bool error, const QString &id,
                                       const QHash<QString, QString> &ownershipMap) {
    if (!groups)
        return {error ? IslandOwnershipStatus::Failed : IslandOwnershipStatus::Unloaded, {}, false};
    // An empty id would match every island without a private AI conversation.
    if (id.isEmpty())
        return {IslandOwnershipStatus::Unknown, {}, false};
    // An id without a mapping gives an empty string, and the check below keeps that from matching
    // an island whose number is empty.
    const QString mapped = ownershipMap.value(id);
    // The first match in list order wins, whichever of the four ways it matched.
    for (const IslandFacts &island : *groups) {
        const bool matches = island.conversationId == id || island.directAiConversationId == id ||
                             island.spaceNo == id || (!mapped.isEmpty() && island.spaceNo == mapped);
        if (!matches)
            continue;
        // A remote island without capabilities goes on to Listed, where the missing list is read
        // as an empty set and nothing is allowed.
        if (!island.capabilities && !island.remote)
            return {IslandOwnershipStatus::Ordinary, island, false};
        // What remains after ruling out the group conversation and the island number is a match by
        // private AI conversation or through the map. A collaboration group never counts as
        // private.
        const bool privateChat = !island.collaborationGroup && id != island.conversationId && id != island.spaceNo;
        return {IslandOwnershipStatus::Listed, island, privateChat};
    }
    return {IslandOwnershipStatus::Unknown, {}, false};
}

bool islandCapability(const IslandOwnership &ownership, IslandCapability capability) {
    switch (ownership.status) {
    case IslandOwnershipStatus::Unloaded:
    case IslandOwnershipStatus::Failed:
        return kBaselineIslandCapabilities.contains(capability);
    case IslandOwnershipStatus::Unknown:
    case IslandOwnershipStatus::Ordinary:
        return true;
    case IslandOwnershipStatus::Listed:
        break;
    }
    const IslandCapabilitySet listed = ownership.island.capabilities.value_or(IslandCapabilitySet{});
    // The alias must be applied before the lookup below, since the group's list is tested for the
    // read form.
    if (ownership.island.collaborationGroup)
        capability = collaborationGroupAlias(capability);
    // A private chat allows at most DirectAi and Text, and both depend on DirectAi being listed.
    // With Text and Image listed but not DirectAi, even Text is refused; with DirectAi and Text
    // listed, Image is still refused.
    if (ownership.privateChat) {
        if (!listed.contains(IslandCapability::DirectAi))
            return false;
        return capability == IslandCapability::DirectAi ||
               (capability == IslandCapability::Text && listed.contains(IslandCapability::Text));
    }
    return listed.contains(capability);
}

bool isCrossRegionIsland(const IslandOwnership &ownership) {
    return ownership.status == IslandOwnershipStatus::Listed && !ownership.island.collaborationGroup;
}

QString islandCapabilityFlags(const IslandOwnership &ownership) {
    // Starts with all flags refused, so the length stays fixed and position i always belongs to
    // the capability with value i.
    QString flags(kIslandCapabilityCount, u'0');
    for (int i = 0; i < kIslandCapabilityCount; ++i) {
        if (islandCapability(ownership, IslandCapability(i)))
            flags[i] = u'1';
    }
    return flags;
}

} // namespace plix
