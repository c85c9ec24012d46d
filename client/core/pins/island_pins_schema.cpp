/*
 * Converts pins between the service's JSON and the structs. Reading validates and throws, while
 * writing trusts its input.
 */
#include "core/pins/island_pins_schema.h"

#include "core/schema/schema.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

const auto nonNegative = schema::integerIn(0, schema::kMaxSafeInteger);

} // namespace

IslandPinsSnapshot readIslandPinsSnapshot(const QJsonValue &value) {
    schema::Object o(value);
    IslandPinsSnapshot snapshot;
    snapshot.revision = o.required("revision", nonNegative);
    // The values are validated although only the keys are kept: one entry of -1 rejects the whole
    // snapshot.
    const auto pinned = o.required("pinned", schema::mapOf(nonNegative));
    for (auto it = pinned.cbegin(); it != pinned.cend(); ++it)
        snapshot.pinned.insert(it.key());
    return snapshot;
}

QJsonObject islandPinsSnapshotJson(const IslandPinsSnapshot &snapshot) {
    QJsonObject pinned;
    // The 0 satisfies the reader's check, so {a, b} is written as {"a":0,"b":0} and reads back as
    // the same set.
    for (const QString &conversationId : snapshot.pinned)
        pinned.insert(conversationId, 0);
    return {{u"revision"_s, snapshot.revision}, {u"pinned"_s, pinned}};
}

QJsonObject islandPinUpdateJson(const IslandPinUpdate &update) {
    return {{u"pinned"_s, update.pinned}, {u"expectedRevision"_s, update.expectedRevision}};
}

} // namespace plix
