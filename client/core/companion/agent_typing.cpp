/*
 * Runs a small state machine per conversation, driven by message sequences and one timer.
 * setLooking arms a delay while the phase stays None, expire then shows Looking, and replyStarted
 * can move on to Typing; agent messages, skips and timeouts lead back to None. sinceSeq marks
 * where the present wait began and settledSeq the highest sequence dealt with, which is how late
 * events are told from fresh ones.
 */
#include "core/companion/agent_typing.h"

#include "core/companion/retire_timer.h"
#include "core/time/clock.h"

namespace plix {

AgentTypingStore::AgentTypingStore(Clock &clock, QObject *parent) : QObject(parent), clock_(clock) {}

AgentTypingStore::~AgentTypingStore() = default;

AgentTypingStore::State &AgentTypingStore::state(const QString &conversationId) {
    auto &slot = states_[conversationId];
    if (!slot)
        slot = std::make_shared<State>();
    return *slot;
}

AgentPhase AgentTypingStore::phase(const QString &conversationId) const {
    const auto s = states_.value(conversationId);
    return s ? s->phase : AgentPhase::None;
}

qint64 AgentTypingStore::sinceSeq(const QString &conversationId) const {
    const auto s = states_.value(conversationId);
    return s ? s->sinceSeq : 0;
}

qint64 AgentTypingStore::settledSeq(const QString &conversationId) const {
    const auto s = states_.value(conversationId);
    return s ? s->settledSeq : 0;
}

bool AgentTypingStore::suppressed(const QString &conversationId) const {
    const auto s = states_.value(conversationId);
    return s && s->suppressed;
}

// The same slot holds the looking delay and both timeouts, so arming one replaces whichever was
// pending.
void AgentTypingStore::arm(const QString &conversationId, State &s, qint64 ms) {
    retireTimer(s.timer);
    s.timer = clock_.createTimer(this);
    connect(s.timer.get(), &Timer::timeout, this, [this, conversationId] { expire(conversationId); });
    s.timer->start(ms);
}

void AgentTypingStore::expire(const QString &conversationId) {
    State &s = state(conversationId);
    if (s.phase == AgentPhase::None) {
        // The delay before "looking" ran out.
        s.phase = AgentPhase::Looking;
        s.startedAt = clock_.monotonicMs();
        // With a delay of 800 ms and this timeout of 12,000 ms, Looking shows from 0.8 s to 12.8 s
        // after the send if nothing else happens.
        arm(conversationId, s, kLookingTimeoutMs);
    } else {
        s.phase = AgentPhase::None;
        retireTimer(s.timer);
    }
    emit changed(conversationId);
}

void AgentTypingStore::setLooking(const QString &conversationId, qint64 highestSeq) {
    State &s = state(conversationId);
    s.suppressed = false; // a send by the user brings the legacy indicator back
    if (s.phase == AgentPhase::Typing)
        return;
    // A second send while Looking hides the indicator and starts the delay again; the signal is
    // needed only if something was visible.
    const bool shown = s.phase != AgentPhase::None;
    s.phase = AgentPhase::None;
    s.sinceSeq = highestSeq;
    arm(conversationId, s, kLookingDelayMs);
    if (shown)
        emit changed(conversationId);
}

void AgentTypingStore::markTyping(const QString &conversationId, qint64 querySeq) {
    State &s = state(conversationId);
    // After setLooking with 41, query 42 passes. A repeated start for 42 then fails because
    // sinceSeq is 42 too, so repeats cannot prolong the timeout.
    if (s.suppressed || querySeq <= s.settledSeq || querySeq <= s.sinceSeq)
        return;
    s.phase = AgentPhase::Typing;
    s.sinceSeq = querySeq;
    s.startedAt = clock_.monotonicMs();
    arm(conversationId, s, kTypingTimeoutMs);
    emit changed(conversationId);
}

void AgentTypingStore::clearTyping(const QString &conversationId, qint64 seq) {
    State &s = state(conversationId);
    if (seq < s.sinceSeq)
        return;
    // This mark only rises: once cleared at 42, a later markTyping for 42 or below does nothing.
    s.settledSeq = std::max(s.settledSeq, seq);
    // Read before the reset below. A timer with phase None is a pending looking delay, and
    // cancelling it signals as well.
    const bool shown = s.phase != AgentPhase::None || s.timer;
    s.phase = AgentPhase::None;
    retireTimer(s.timer);
    if (shown)
        emit changed(conversationId);
}

void AgentTypingStore::replyStarted(const QString &conversationId, std::optional<qint64> querySeq, bool answered) {
    if (suppressed(conversationId) || !querySeq)
        return;
    if (answered)
        clearTyping(conversationId, *querySeq);
    else
        markTyping(conversationId, *querySeq);
}

void AgentTypingStore::replySkipped(const QString &conversationId, std::optional<qint64> querySeq,
                                    qint64 highestCachedSeq) {
    State &s = state(conversationId);
    // While Typing, sinceSeq is the query being answered, so a skip of it must get through;
    // otherwise a query at or below sinceSeq predates the present wait.
    if (querySeq && s.phase != AgentPhase::Typing && *querySeq <= s.sinceSeq)
        return;
    // For an unknown query the larger value is used, so clearTyping does not reject it as old.
    clearTyping(conversationId, querySeq ? *querySeq : std::max(highestCachedSeq, s.sinceSeq));
}

void AgentTypingStore::agentMessage(const QString &conversationId, qint64 seq) {
    const auto s = states_.value(conversationId);
    if (s && seq > s->sinceSeq)
        clearTyping(conversationId, seq);
}

void AgentTypingStore::setSuppressed(const QString &conversationId, bool suppressed) {
    State &s = state(conversationId);
    s.suppressed = suppressed;
    // Lifting the suppression changes only the flag; a phase hidden earlier does not come back.
    if (suppressed && (s.phase != AgentPhase::None || s.timer)) {
        s.phase = AgentPhase::None;
        retireTimer(s.timer);
        emit changed(conversationId);
    }
}

void AgentTypingStore::clear(const QString &conversationId) {
    if (states_.remove(conversationId))
        emit changed(conversationId);
}

void AgentTypingStore::clearAll() {
    // Ids are copied and the map emptied before signalling, so a slot that creates a State does
    // not disturb this loop.
    const QList<QString> ids = states_.keys();
    states_.clear();
    for (const QString &id : ids)
        emit changed(id);
}

} // namespace plix
