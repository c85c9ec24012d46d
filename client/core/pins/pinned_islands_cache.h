#pragma once

#include "core/pins/pinned_islands_state.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace plix {

// "@plix/pinned_islands_cloud_v1:<origin>:<userNo or anon>", both URI-encoded.
QString cloudPinnedIslandsStorageKey(const QString &apiOrigin, const QString &userNo);
// "@plix/pinned_islands_v1:<userNo or anon>": the device's own set.
QString pinnedIslandsStorageKey(const QString &userNo);

// What the cloud cache keeps once the service has confirmed pins.
struct CloudPinsCache {
    std::optional<IslandPinsSnapshot> snapshot; // nullopt when the stored one is unreadable
    bool uncertain = false;
    std::optional<PendingPinChange> pending;
    QueuedPinChanges queued;
};

QString encodeCloudPinsCache(const CloudPinsCache &cache);
// nullopt unless the text is a record with `confirmedCloud` true. Malformed
// parts are dropped one by one: a bad pending change or queued entry does
// not cost the snapshot.
std::optional<CloudPinsCache> decodeCloudPinsCache(const QString &text);

// The legacy set: {conversationId: true}. Unreadable text reads as empty;
// only entries whose value is true count.
QString encodeLegacyPins(const QSet<QString> &pinned);
QSet<QString> decodeLegacyPins(const QString &text);

} // namespace plix
