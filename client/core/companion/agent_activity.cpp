/*
 * Checks pushed activity events and keeps at most one current run per conversation. A parsed event
 * goes to apply, which compares its run id and sequence with that conversation's State and either
 * ignores it or changes the run and signals. A timer calls clear when no accepted event follows in
 * time. The State outlives its run, so ids of ended runs are still recognised.
 */
#include "core/companion/agent_activity.h"

#include "core/schema/schema.h"
#include "core/text/trim.h"
#include "core/companion/retire_timer.h"
#include "core/time/clock.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr schema::EnumName<AgentActivityKind> kKindNames[] = {
    {"start", AgentActivityKind::Start},
    {"update", AgentActivityKind::Update},
    {"end", AgentActivityKind::End},
};

} // namespace

AgentActivityEvent readAgentActivityEvent(const QJsonValue &data) {
    schema::Object o(data);
    AgentActivityEvent e;
    e.conversationId = o.required("conversationId", schema::nonEmptyString);
    e.runId = o.required("runId", schema::nonEmptyString);
    e.sequence = o.required("sequence", schema::integerIn(1, schema::kMaxSafeInteger));
    e.kind = o.required("kind", schema::enumeration(kKindNames));
    e.activity = o.optional("activity", schema::string);
    e.text = o.optional("text", schema::stringLength(0, 200));
    e.fallbackText = o.required("fallbackText", schema::stringLength(1, 200));
    return e;
}

AgentActivityRuns::AgentActivityRuns(Clock &clock, QObject *parent) : QObject(parent), clock_(clock) {}

AgentActivityRuns::~AgentActivityRuns() = default;

// Creates the State on first use. It sits behind a shared_ptr, so the returned reference stays
// valid when the hash grows and moves its slots.
AgentActivityRuns::State &AgentActivityRuns::state(const QString &conversationId) {
    auto &slot = states_[conversationId];
    if (!slot)
        slot = std::make_shared<State>();
    return *slot;
}

std::optional<AgentActivityRun> AgentActivityRuns::run(const QString &conversationId) const {
    const auto s = states_.value(conversationId);
    return s ? s->run : std::nullopt;
}

void AgentActivityRuns::remember(State &s, const QString &runId) {
    if (s.seen.contains(runId))
        return;
    s.seen.append(runId);
    // A 257th id pushes out the oldest, which bounds the list; an id pushed out no longer blocks a
    // start.
    while (s.seen.size() > kSeenRunIds)
        s.seen.removeFirst();
}

void AgentActivityRuns::setRun(const QString &conversationId, State &s, const AgentActivityEvent &event) {
    // Text of only blanks counts as missing, but accepted text is stored untrimmed.
    const QString text = event.text && !trim(*event.text).isEmpty() ? *event.text : event.fallbackText;
    s.run = AgentActivityRun{event.runId, event.sequence, event.activity.value_or(u"generic"_s), text,
                             clock_.monotonicMs() + kRunTtlMs};
    // Each accepted event replaces the timer: a start at 0 s and an update at 60 s move the expiry
    // from 90 s to 150 s.
    retireTimer(s.expiry);
    s.expiry = clock_.createTimer(this);
    connect(s.expiry.get(), &Timer::timeout, this, [this, conversationId] { clear(conversationId); });
    s.expiry->start(kRunTtlMs);
}

bool AgentActivityRuns::apply(const AgentActivityEvent &event) {
    State &s = state(event.conversationId);
    const bool isCurrent = s.run && s.run->runId == event.runId;
    switch (event.kind) {
    case AgentActivityKind::Start:
        // A new run may replace a current one without an end in between, but a repeated id is
        // refused even after its run has ended.
        if (event.sequence != 1 || s.seen.contains(event.runId))
            return false;
        remember(s, event.runId);
        setRun(event.conversationId, s, event);
        emit startedRun(event.conversationId);
        break;
    case AgentActivityKind::Update:
        // After sequence 4, an update with 4 or 3 is ignored and one with 6 is accepted, so gaps
        // are allowed.
        if (!isCurrent || event.sequence <= s.run->sequence)
            return false;
        setRun(event.conversationId, s, event);
        break;
    case AgentActivityKind::End:
        // Remembered before the check, so that an end arriving ahead of its start still blocks
        // that late start.
        remember(s, event.runId);
        if (!isCurrent || event.sequence <= s.run->sequence)
            return false;
        s.run.reset();
        retireTimer(s.expiry);
        break;
    }
    emit changed(event.conversationId);
    return true;
}

void AgentActivityRuns::clear(const QString &conversationId) {
    const auto s = states_.value(conversationId);
    if (!s || !s->run)
        return;
    s->run.reset();
    retireTimer(s->expiry);
    emit changed(conversationId);
}

void AgentActivityRuns::clearAll() {
    for (auto it = states_.begin(); it != states_.end(); ++it) {
        if (it.value()->run) {
            it.value()->run.reset();
            retireTimer(it.value()->expiry);
            emit changed(it.key());
        }
    }
}

} // namespace plix
