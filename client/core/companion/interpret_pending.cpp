/*
 * Tracks one reading request per conversation, each with its own timeout. begin stores a pending
 * entry, a fitting reply removes it, and fail keeps it as Failed until clear or a new begin. Each
 * of these changes is announced through changed.
 */
#include "core/companion/interpret_pending.h"

#include "core/companion/retire_timer.h"
#include "core/time/clock.h"

namespace plix {

InterpretPendingStore::InterpretPendingStore(Clock &clock, QObject *parent) : QObject(parent), clock_(clock) {}

InterpretPendingStore::~InterpretPendingStore() = default;

std::optional<InterpretState> InterpretPendingStore::state(const QString &conversationId) const {
    const auto entry = entries_.value(conversationId);
    return entry ? std::optional(entry->state) : std::nullopt;
}

void InterpretPendingStore::begin(const QString &conversationId, InterpretRequest request, qint64 highestSeq) {
    auto &entry = entries_[conversationId];
    // The old timer's handler knows only the conversation id, so left running it would fail the
    // new request.
    if (entry)
        retireTimer(entry->timeout);
    entry = std::make_shared<Entry>();
    entry->state = {std::move(request), InterpretStatus::Pending, highestSeq, clock_.monotonicMs()};
    entry->timeout = clock_.createTimer(this);
    connect(entry->timeout.get(), &Timer::timeout, this, [this, conversationId] { fail(conversationId); });
    entry->timeout->start(kTimeoutMs);
    emit changed(conversationId);
}

void InterpretPendingStore::agentReply(const QString &conversationId, qint64 seq, bool card) {
    const auto entry = entries_.value(conversationId);
    // With sinceSeq 40, a reply at 40 is ignored and a non-card at 41 clears the entry; a failed
    // entry stays even then.
    if (!entry || card || entry->state.status != InterpretStatus::Pending || seq <= entry->state.sinceSeq)
        return;
    clear(conversationId);
}

void InterpretPendingStore::fail(const QString &conversationId) {
    const auto entry = entries_.value(conversationId);
    if (!entry || entry->state.status == InterpretStatus::Failed)
        return;
    entry->state.status = InterpretStatus::Failed;
    // This may run inside the timer's own timeout signal.
    retireTimer(entry->timeout);
    emit changed(conversationId);
}

void InterpretPendingStore::clear(const QString &conversationId) {
    // Taken out before the signal, so a slot calling state() already finds nothing.
    const auto entry = entries_.take(conversationId);
    if (!entry)
        return;
    retireTimer(entry->timeout);
    emit changed(conversationId);
}

void InterpretPendingStore::clearAll() {
    // A copy of the keys, since clear changes the hash during the loop.
    const QList<QString> ids = entries_.keys();
    for (const QString &id : ids)
        clear(id);
}

} // namespace plix
