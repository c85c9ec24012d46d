#pragma once

#include "core/pins/island_pins_schema.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace plix {

enum class PinsMode {
    Unknown, // neither a snapshot nor a missing endpoint seen yet
    Cloud,   // the service keeps the pins
    Legacy,  // the service has no pins endpoint; pins stay on this device
};

enum class PinsError {
    None,
    Unconfirmed, // a change awaits confirmation
    Conflict,    // the service's pins moved on without the change
    Failed,      // the last read or change failed
};

// "unknown", "cloud", "legacy"; and null, "unconfirmed", "conflict", "failed".
QString pinsModeName(PinsMode mode);
QString pinsErrorName(PinsError error);

// What the pins store publishes.
struct PinnedIslandsState {
    QSet<QString> pinned; // shown as pinned, unconfirmed changes included
    // Conversations whose pin change is asked for or sent but not yet
    // confirmed by the service: the list shows them as pending.
    QSet<QString> unconfirmed;
    bool hydrated = false;
    PinsMode mode = PinsMode::Unknown;
    bool confirmedCloud = false;
    qint64 revision = 0;
    bool busy = false;    // changes are being sent
    bool syncing = false; // a refresh is running
    bool uncertain = false;
    PinsError error = PinsError::None;

    bool operator==(const PinnedIslandsState &) const = default;
};

// Hydrated, and in cloud mode, or in legacy mode while idle.
bool canChangePins(const PinnedIslandsState &state);

// The change in flight (or whose outcome is not known yet).
struct PendingPinChange {
    QString conversationId;
    bool target = false;
    qint64 expectedRevision = 0;

    bool operator==(const PendingPinChange &) const = default;
};

// Wanted states not sent yet, in the order first asked.
class QueuedPinChanges {
public:
    struct Entry {
        QString conversationId;
        bool pinned = false;
        bool operator==(const Entry &) const = default;
    };

    // A second change of one conversation replaces the first in its place.
    void set(const QString &conversationId, bool pinned);
    Entry takeFirst() { return entries_.takeFirst(); }
    void clear() { entries_.clear(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    const QList<Entry> &entries() const { return entries_; }

    bool operator==(const QueuedPinChanges &) const = default;

private:
    QList<Entry> entries_;
};

// The snapshot's keys, then the pending change, then the queued ones.
QSet<QString> projectPins(const std::optional<IslandPinsSnapshot> &snapshot,
                          const std::optional<PendingPinChange> &pending, const QueuedPinChanges &queued);

} // namespace plix
