/*
 * Holds the rules of the pins state that need no service or storage: the names of its enums, when
 * a change is allowed, how queued changes merge and which set is shown. The store keeps the data
 * and calls these on it.
 */
#include "core/pins/pinned_islands_state.h"

using namespace Qt::StringLiterals;

namespace plix {

QString pinsModeName(PinsMode mode) {
    switch (mode) {
    case PinsMode::Cloud:
        return u"cloud"_s;
    case PinsMode::Legacy:
        return u"legacy"_s;
    case PinsMode::Unknown:
        break;
    }
    return u"unknown"_s;
}

QString pinsErrorName(PinsError error) {
    switch (error) {
    case PinsError::Unconfirmed:
        return u"unconfirmed"_s;
    case PinsError::Conflict:
        return u"conflict"_s;
    case PinsError::Failed:
        return u"failed"_s;
    case PinsError::None:
        break;
    }
    return u"null"_s;
}

bool canChangePins(const PinnedIslandsState &state) {
    if (!state.hydrated)
        return false;
    // Cloud mode accepts changes while busy because they can queue. Legacy mode has no queue, so a
    // change must wait until the previous write is done.
    return state.mode == PinsMode::Cloud || (state.mode == PinsMode::Legacy && !state.busy && !state.syncing);
}

void QueuedPinChanges::set(const QString &conversationId, bool pinned) {
    // After a=true, b=true, a=false the queue is a=false, b=true: a keeps its turn and only its
    // latest wish is sent.
    for (Entry &entry : entries_) {
        if (entry.conversationId == conversationId) {
            entry.pinned = pinned;
            return;
        }
    }
    entries_.append({conversationId, pinned});
}

QSet<QString> projectPins(const std::optional<IslandPinsSnapshot> &snapshot,
                          const std::optional<PendingPinChange> &pending, const QueuedPinChanges &queued) {
    QSet<QString> pinned = snapshot ? snapshot->pinned : QSet<QString>{};
    const auto apply = [&pinned](const QString &conversationId, bool on) {
        if (on)
            pinned.insert(conversationId);
        else
            pinned.remove(conversationId);
    };
    // Later wishes must win, so the order matters: with a in the snapshot, a pending a=false and a
    // queued a=true, a is shown as pinned.
    if (pending)
        apply(pending->conversationId, pending->target);
    for (const auto &entry : queued.entries())
        apply(entry.conversationId, entry.pinned);
    return pinned;
}

} // namespace plix
