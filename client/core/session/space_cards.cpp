/*
 * Checks island cards from JSON and merges a fresh list with the one already known. Reading cuts
 * the list to its limit first, then validates each remaining card but keeps it as a JSON object.
 * Merging works on those objects, matching them by `spaceNo` and comparing `capabilitiesVersion`
 * to choose whose capabilities stand. The functions share no mutable state.
 */
#include "core/session/space_cards.h"

#include "core/schema/schema.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

const QString kSpaceNo = u"spaceNo"_s;
const QString kCapabilities = u"capabilities"_s;
const QString kCapabilitiesVersion = u"capabilitiesVersion"_s;
const QString kReachable = u"reachable"_s;

// A key the source lacks is removed from the target, so the merged card never pairs one card's
// version with the other's capabilities.
void copyField(QJsonObject &target, const QJsonObject &source, const QString &key) {
    if (source.contains(key))
        target.insert(key, source.value(key));
    else
        target.remove(key);
}

} // namespace

SpaceCardFields readSpaceCardFields(schema::Object &o) {
    return {.spaceNo = o.required("spaceNo", schema::nonEmptyString),
            .status = o.required("status", schema::string),
            .capabilities = o.optional("capabilities", schema::arrayOf(schema::string)),
            .capabilitiesVersion = o.optional("capabilitiesVersion", schema::integer),
            .remote = o.optional("remote", schema::boolean),
            .reachable = o.optional("reachable", schema::boolean),
            .archived = o.optional("archived", schema::boolean)};
}

QJsonValue keptIslandCards(const QJsonValue &cards) {
    if (!cards.isArray())
        return cards;
    const QJsonArray all = cards.toArray();
    if (all.size() <= kMaxKeptIslands)
        return cards;
    QJsonArray kept;
    for (qsizetype i = 0; i < kMaxKeptIslands; ++i)
        kept.append(all.at(i));
    return kept;
}

QJsonObject readSpaceCard(const QJsonValue &value) {
    schema::Object o(value);
    readSpaceCardFields(o);
    return o.json();
}

// Cut before parsing, so a bad card at index 5000 or later cannot fail the list.
QList<QJsonObject> readSpaceCards(const QJsonValue &value) {
    return schema::parse(keptIslandCards(value), schema::arrayOf(readSpaceCard));
}

// With version 7 known, a fresh 8 wins whole; a fresh 7 or none keeps the three known fields,
// while `status` and the rest still come from the fresh card.
QJsonObject mergeIslandCapabilities(const QJsonObject &known, const QJsonObject &fresh) {
    const QJsonValue knownVersion = known.value(kCapabilitiesVersion);
    if (!knownVersion.isDouble())
        return fresh;
    // An equal version says nothing new: what is known stays.
    if (fresh.value(kCapabilitiesVersion).toDouble(-1) > knownVersion.toDouble())
        return fresh;
    QJsonObject merged = fresh;
    copyField(merged, known, kCapabilities);
    copyField(merged, known, kCapabilitiesVersion);
    copyField(merged, known, kReachable);
    return merged;
}

// Known cards absent from `fresh` drop out.
QList<QJsonObject> mergeSpaceCards(const QList<QJsonObject> &known, const QList<QJsonObject> &fresh) {
    // Points into `known`, which must stay unchanged meanwhile; for a repeated `spaceNo` the last
    // card wins.
    QHash<QString, const QJsonObject *> bySpaceNo;
    for (const QJsonObject &card : known)
        bySpaceNo.insert(card.value(kSpaceNo).toString(), &card);
    QList<QJsonObject> merged;
    merged.reserve(fresh.size());
    for (const QJsonObject &card : fresh) {
        // Null for an island not known before.
        const QJsonObject *old = bySpaceNo.value(card.value(kSpaceNo).toString());
        merged.append(old ? mergeIslandCapabilities(*old, card) : card);
    }
    return merged;
}

} // namespace plix
