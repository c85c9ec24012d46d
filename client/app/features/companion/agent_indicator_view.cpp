/*
 * Turns the agent's state in one conversation into a phase name and a line of text for the strip.
 * Neither result is kept: text() and phase() read the reading, run and typing stores on each call,
 * and changed() tells the bindings to ask again. The watch holds the conversation id and is fed
 * the participants, the highest sequence shown and the outbox events.
 */
#include "app/features/companion/agent_indicator_view.h"

#include "app/i18n/locale_store.h"
#include "core/companion/agent_activity.h"
#include "core/companion/agent_typing.h"
#include "core/im/im_participants_api.h"
#include "core/text/bidi_isolate.h"

using namespace Qt::StringLiterals;

namespace plix::app {

AgentIndicatorView::AgentIndicatorView(Deps deps, QString conversationId, QString agentName, QObject *screen)
    : ScreenViewModel(screen), deps_(deps), watch_(*deps.typing, *deps.interpret, std::move(conversationId)),
      agentName_(std::move(agentName)) {
    // The stores serve more than one conversation and signal with an id, so changes elsewhere
    // don't make this strip's bindings read again. A language change concerns every strip and goes
    // unfiltered.
    const auto mine = [this](const QString &id) {
        if (id == watch_.conversationId())
            emit changed();
    };
    connect(deps_.typing, &AgentTypingStore::changed, this, mine);
    connect(deps_.runs, &AgentActivityRuns::changed, this, mine);
    connect(deps_.interpret, &InterpretPendingStore::changed, this, mine);
    connect(deps_.locale, &LocaleStore::textsChanged, this, &AgentIndicatorView::changed);
    [[maybe_unused]] auto task = loadParticipants();
}

QCoro::Task<> AgentIndicatorView::loadParticipants() {
    // Held as a local so that it can be tested after the wait, before any member is touched: the
    // view may be gone by then.
    const AbortSignal signal = lifetime();
    try {
        auto call = deps_.participants->listParticipants(watch_.conversationId(), signal);
        const ImParticipantList list = co_await std::move(call);
        if (signal.aborted())
            co_return;
        QSet<QString> agents;
        for (const ImParticipantItem &p : list.participants) {
            if (p.participantType == u"AI_AGENT"_s)
                agents.insert(p.participantId);
        }
        watch_.setParticipants(list.myParticipantId, agents);
    } catch (...) {
        // Without participants only the service's events move the strip.
    }
}

void AgentIndicatorView::beginInterpretation(InterpretRequest request, qint64 highestSeq) {
    deps_.interpret->begin(watch_.conversationId(), std::move(request), highestSeq);
}

void AgentIndicatorView::beginReading(const QString &kind, const QString &drawId, const QString &spaceNo,
                                      double highestSeq) {
    // Every kind other than "tarot" counts as Qian. The sequence arrives as a double because that
    // is the number type of QML.
    beginInterpretation({kind == u"tarot"_s ? InterpretKind::Tarot : InterpretKind::Qian, drawId, spaceNo},
                        qint64(highestSeq));
}

QString AgentIndicatorView::phase() const {
    // A reading is looked at before a run here, while text() asks for the run first: with both
    // present the phase is "interpreting" and the words are the run's.
    if (const auto reading = deps_.interpret->state(watch_.conversationId()))
        return reading->status == InterpretStatus::Failed ? u"interpretFailed"_s : u"interpreting"_s;
    if (deps_.runs->run(watch_.conversationId()))
        return u"activity"_s;
    switch (deps_.typing->phase(watch_.conversationId())) {
    case AgentPhase::Looking:
        return u"looking"_s;
    case AgentPhase::Typing:
        return u"typing"_s;
    case AgentPhase::None:
        break;
    }
    return {};
}

QString AgentIndicatorView::text() const {
    if (const auto run = deps_.runs->run(watch_.conversationId()))
        return run->text;
    if (const auto reading = deps_.interpret->state(watch_.conversationId())) {
        const bool qian = reading->request.kind == InterpretKind::Qian;
        if (reading->status == InterpretStatus::Failed)
            return deps_.locale->text(qian ? u"companion.fortuneFailed"_s : u"companion.cardsFailed"_s);
        // The name is isolated so that a right-to-left name can't reorder the sentence around it.
        return deps_.locale->text(qian ? u"companion.readingFortune"_s : u"companion.readingCards"_s)
            .replace(u"{name}"_s, isolateBidi(agentName_));
    }
    // No run and no reading is left at this point, so the phase is "looking", "typing" or empty.
    const QString p = phase();
    if (p.isEmpty())
        return {};
    const QString key = p == u"typing"_s ? u"companion.agentTyping"_s : u"companion.agentReading"_s;
    return deps_.locale->text(key).replace(u"{name}"_s, isolateBidi(agentName_));
}

void AgentIndicatorView::setVisibleOnScreen(bool visible) {
    visible_ = visible;
}

void AgentIndicatorView::setHighestSeq(double seq) {
    watch_.setHighestSeq(qint64(seq));
}

} // namespace plix::app
