#include "core/pins/pinned_islands_state.h"

#include "core/schema/enums.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr schema::EnumName<PinsMode> kModeNames[] = {
    {"unknown", PinsMode::Unknown},
    {"cloud", PinsMode::Cloud},
    {"legacy", PinsMode::Legacy},
};

constexpr schema::EnumName<PinsError> kErrorNames[] = {
    {"null", PinsError::None},
    {"unconfirmed", PinsError::Unconfirmed},
    {"conflict", PinsError::Conflict},
    {"failed", PinsError::Failed},
};

} // namespace

QString pinsModeName(PinsMode mode) {
    return schema::nameOf(kModeNames, mode);
}

QString pinsErrorName(PinsError error) {
    return schema::nameOf(kErrorNames, error);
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
