#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QSet>
#include <QtCore/QString>

namespace plix {

// The account's pinned conversations as the service keeps them. Only the
// keys of the wire's `pinned` record matter here.
struct IslandPinsSnapshot {
    qint64 revision = 0;
    QSet<QString> pinned;

    bool operator==(const IslandPinsSnapshot &) const = default;
};

// islandPinsSnapshotSchema: {revision >= 0, pinned: {conversationId: integer >= 0}}.
// Throws ValidationError.
IslandPinsSnapshot readIslandPinsSnapshot(const QJsonValue &value);
// The same shape, for the cache (values 0).
QJsonObject islandPinsSnapshotJson(const IslandPinsSnapshot &snapshot);

// islandPinUpdateSchema: the wanted state and the revision it was based on.
struct IslandPinUpdate {
    bool pinned = false;
    qint64 expectedRevision = 0;
};
QJsonObject islandPinUpdateJson(const IslandPinUpdate &update);

} // namespace plix
