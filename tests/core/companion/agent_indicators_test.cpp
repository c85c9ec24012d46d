/*
 * Checks the indicators for what the agent is doing: the typing phases, the activity runs, and the
 * pending readings of a draw. The stores are driven directly at first. Later tests feed outbox
 * events to AgentConversationWatch, which passes them on to AgentTypingStore and
 * InterpretPendingStore for the one conversation it watches. All delays and expiries run on a
 * ManualClock, so a test can stand one millisecond before a limit and then step onto it.
 */
#include "core/companion/agent_activity.h"
#include "core/companion/agent_conversation_watch.h"
#include "core/companion/interpret_pending.h"
#include "core/companion/agent_typing.h"

#include "core/errors/error.h"
#include "core/time/manual_clock.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace plix;
using namespace Qt::StringLiterals;

namespace {

const QString kConv = u"g-1"_s;

// The "looking" phase waits 800 ms before it shows, while typing shows at once. The agent's
// message at 12 settles the conversation up to that sequence, which is why a start for query 11
// arriving afterwards is ignored.
TEST(AgentTyping, LookingAfterASendThenTypingThenTheReply) {
    ManualClock clock;
    AgentTypingStore typing(clock);
    typing.setLooking(kConv, 10);
    clock.advance(799);
    EXPECT_EQ(typing.phase(kConv), AgentPhase::None);
    clock.advance(1);
    EXPECT_EQ(typing.phase(kConv), AgentPhase::Looking);
    typing.replyStarted(kConv, 11, false);
    EXPECT_EQ(typing.phase(kConv), AgentPhase::Typing);
    typing.agentMessage(kConv, 12);
    EXPECT_EQ(typing.phase(kConv), AgentPhase::None);
    EXPECT_EQ(typing.settledSeq(kConv), 12);
    // A late start for the answered query shows nothing.
    typing.replyStarted(kConv, 11, false);
    EXPECT_EQ(typing.phase(kConv), AgentPhase::None);
}

TEST(AgentTyping, IndicatorsEndOnTheirOwn) {
    struct Case {
        const char *name;
        std::function<void(AgentTypingStore &)> start;
        // Counted from the call that starts the phase. For looking that includes the 800 ms before
        // it shows: 800 + 12,000 = 12,800.
        qint64 lastsMs;
    } cases[] = {
        {"looking", [](AgentTypingStore &t) { t.setLooking(kConv, 3); }, 800 + 12'000},
        {"typing", [](AgentTypingStore &t) { t.markTyping(kConv, 4); }, 90'000},
    };
    for (const Case &c : cases) {
        ManualClock clock;
        AgentTypingStore typing(clock);
        c.start(typing);
        clock.advance(c.lastsMs - 1);
        EXPECT_NE(typing.phase(kConv), AgentPhase::None) << c.name;
        clock.advance(1);
        EXPECT_EQ(typing.phase(kConv), AgentPhase::None) << c.name;
    }
}

// A skipped reply settles at its query, or at the highest cached sequence when the query is
// unknown. The third case is older than the pending send, 8 against 10, and nothing is typing, so
// nothing is settled and the sequence stays 0.
TEST(AgentTyping, SkippedReplies) {
    struct Case {
        const char *name;
        std::function<void(AgentTypingStore &)> arrange;
        std::optional<qint64> querySeq;
        qint64 highestCached;
        AgentPhase phase;
        qint64 settled;
    } cases[] = {
        {"typing is settled at the query", [](AgentTypingStore &t) { t.markTyping(kConv, 7); }, 7, 7,
         AgentPhase::None, 7},
        {"an unknown query settles at the highest cached", [](AgentTypingStore &t) { t.markTyping(kConv, 7); },
         std::nullopt, 9, AgentPhase::None, 9},
        {"an old query while not typing is ignored",
         [](AgentTypingStore &t) {
             t.setLooking(kConv, 10);
         },
         8, 10, AgentPhase::None, 0},
    };
    for (const Case &c : cases) {
        ManualClock clock;
        AgentTypingStore typing(clock);
        c.arrange(typing);
        typing.replySkipped(kConv, c.querySeq, c.highestCached);
        EXPECT_EQ(typing.phase(kConv), c.phase) << c.name;
        EXPECT_EQ(typing.settledSeq(kConv), c.settled) << c.name;
    }
    // The ignored one leaves "looking" to come.
    ManualClock clock;
    AgentTypingStore typing(clock);
    typing.setLooking(kConv, 10);
    typing.replySkipped(kConv, 8, 10);
    // No time has passed since setLooking(), so the full delay has to run here. Had the skip for 8
    // cancelled it, the phase would stay None.
    clock.advance(800);
    EXPECT_EQ(typing.phase(kConv), AgentPhase::Looking);
}

// Builds an activity event for kConv that is valid for a start, an update or an end; tests then
// change one thing at a time.
QJsonObject activity(const QString &runId, qint64 sequence, const QString &kind, const QString &text = {}) {
    QJsonObject o{{u"conversationId"_s, kConv},
                  {u"runId"_s, runId},
                  {u"sequence"_s, sequence},
                  {u"kind"_s, kind},
                  {u"fallbackText"_s, u"Working"_s}};
    // Tests for null, not for empty: leaving the argument out omits the key, while a blank text is
    // sent as it is.
    if (!text.isNull())
        o.insert(u"text"_s, text);
    return o;
}

// A run opens with sequence 1, and an update must name the current run and raise its sequence.
// Ended run ids are remembered, even when the end came before its start, so events that arrive
// late or twice can't bring a finished run back.
TEST(AgentActivity, RunRules) {
    struct Step {
        QJsonObject event;
        bool accepted;
        QString runAfter; // empty: no run
    };
    struct Case {
        const char *name;
        QList<Step> steps;
    } cases[] = {
        {"a start must be sequence 1", {{activity(u"r1"_s, 2, u"start"_s), false, {}}}},
        {"start, update, end",
         {{activity(u"r1"_s, 1, u"start"_s), true, u"r1"_s},
          {activity(u"r1"_s, 2, u"update"_s), true, u"r1"_s},
          {activity(u"r1"_s, 3, u"end"_s), true, {}}}},
        {"an update must raise the sequence",
         {{activity(u"r1"_s, 1, u"start"_s), true, u"r1"_s}, {activity(u"r1"_s, 1, u"update"_s), false, u"r1"_s}}},
        {"an update of another run is ignored",
         {{activity(u"r1"_s, 1, u"start"_s), true, u"r1"_s}, {activity(u"r2"_s, 2, u"update"_s), false, u"r1"_s}}},
        {"a run id is started once",
         {{activity(u"r1"_s, 1, u"start"_s), true, u"r1"_s},
          {activity(u"r1"_s, 2, u"end"_s), true, {}},
          {activity(u"r1"_s, 1, u"start"_s), false, {}}}},
        {"an end seen first keeps its run from starting",
         {{activity(u"r9"_s, 5, u"end"_s), false, {}}, {activity(u"r9"_s, 1, u"start"_s), false, {}}}},
    };
    for (const Case &c : cases) {
        ManualClock clock;
        // Fresh for each case but shared by its steps, since what a step may do depends on the
        // events before it.
        AgentActivityRuns runs(clock);
        int i = 0;
        for (const Step &step : c.steps) {
            EXPECT_EQ(runs.apply(readAgentActivityEvent(step.event)), step.accepted) << c.name << " step " << i;
            const auto run = runs.run(kConv);
            // No run is compared as an empty string, which lets one field of the step cover both
            // outcomes.
            EXPECT_EQ(run ? run->runId : QString(), step.runAfter) << c.name << " step " << i;
            ++i;
        }
    }
}

TEST(AgentActivity, TextFallbackAndExpiry) {
    ManualClock clock;
    AgentActivityRuns runs(clock);
    // A text of blanks counts as no text, so the run shows the fallback. The event names no
    // activity either, and the run reports "generic".
    ASSERT_TRUE(runs.apply(readAgentActivityEvent(activity(u"r1"_s, 1, u"start"_s, u"  "_s))));
    EXPECT_EQ(runs.run(kConv)->text, u"Working"_s);
    EXPECT_EQ(runs.run(kConv)->activity, u"generic"_s);
    clock.advance(60'000);
    ASSERT_TRUE(runs.apply(readAgentActivityEvent(activity(u"r1"_s, 2, u"update"_s, u"Reading the notebook"_s))));
    EXPECT_EQ(runs.run(kConv)->text, u"Reading the notebook"_s);
    // 90 s after the last accepted event, not the first.
    clock.advance(89'999);
    // This is 149,999 ms after the start and 89,999 ms after the update, so the run is alive only
    // because the update renewed it.
    EXPECT_TRUE(runs.run(kConv));
    clock.advance(1);
    EXPECT_FALSE(runs.run(kConv));
}

TEST(AgentActivity, EventsThatDoNotFitAreRefused) {
    // Each event differs from a valid one in a single point: sequence 0, an empty run id, an
    // unknown kind, no fallback text, and a text of 201 characters. The exception can therefore be
    // put down to that point.
    const QJsonObject bad[] = {
        [] { auto o = activity(u"r"_s, 1, u"start"_s); o.insert(u"sequence"_s, 0); return o; }(),
        [] { auto o = activity(u"r"_s, 1, u"start"_s); o.insert(u"runId"_s, u""_s); return o; }(),
        [] { auto o = activity(u"r"_s, 1, u"pause"_s); return o; }(),
        [] { auto o = activity(u"r"_s, 1, u"start"_s); o.remove(u"fallbackText"_s); return o; }(),
        [] { auto o = activity(u"r"_s, 1, u"start"_s, QString(201, u'x')); return o; }(),
    };
    for (const QJsonObject &o : bad)
        EXPECT_THROW(readAgentActivityEvent(o), ValidationError);
}

// Suppression outlasts the moment it is set: a reply started at 4 stays hidden as well. Looking
// for the user's next send lifts it, and the reply started at 5 shows again.
TEST(AgentActivity, AStartTakesOverTheLegacyIndicatorUntilTheUserSends) {
    ManualClock clock;
    AgentTypingStore typing(clock);
    AgentActivityRuns runs(clock);
    // The two stores don't know each other, so this connection does the handover. It runs inside
    // apply(), which means the phase has already changed when apply() returns.
    QObject::connect(&runs, &AgentActivityRuns::startedRun,
                     [&](const QString &id) { typing.setSuppressed(id, true); });
    typing.markTyping(kConv, 3);
    runs.apply(readAgentActivityEvent(activity(u"r1"_s, 1, u"start"_s)));
    EXPECT_EQ(typing.phase(kConv), AgentPhase::None);
    typing.replyStarted(kConv, 4, false);
    EXPECT_EQ(typing.phase(kConv), AgentPhase::None);
    typing.setLooking(kConv, 4);
    typing.replyStarted(kConv, 5, false);
    EXPECT_EQ(typing.phase(kConv), AgentPhase::Typing);
}

} // namespace

namespace {

QJsonObject outbox(const QString &type, const QJsonObject &payload) {
    return {{u"conversationId"_s, kConv}, {u"eventType"_s, type}, {u"payload"_s, payload}};
}

// A message the server accepted, with an id made from its sequence: 21 gives m21. The type matters
// to readings, which treat a card unlike a text.
QJsonObject accepted(qint64 seq, const QString &sender, const QString &type = u"TEXT"_s) {
    const QJsonObject message{{u"messageId"_s, u"m"_s + QString::number(seq)},
                              {u"conversationId"_s, kConv},
                              {u"conversationSeq"_s, seq},
                              {u"senderParticipantId"_s, sender},
                              {u"messageType"_s, type},
                              {u"displayPayload"_s, QJsonObject{{u"text"_s, u"x"_s}}}};
    return outbox(u"MESSAGE_ACCEPTED"_s, {{u"message"_s, message}});
}

// The payload names the query by message id and carries no sequence, so the id must be built just
// as accepted() builds it.
QJsonObject about(const QString &type, qint64 querySeq) {
    return outbox(type, {{u"queryImMessageId"_s, u"m"_s + QString::number(querySeq)}});
}

// Each step handles an event, lets its time pass and then checks the phase. A wait of 800 brings
// out "looking", while a step with 0 shows what the event does by itself.
TEST(AgentConversationWatch, EventsOfTheOpenConversationDriveTheIndicator) {
    struct Step {
        QJsonObject event;
        qint64 advanceMs;
        AgentPhase phase;
    };
    struct Case {
        const char *name;
        QList<Step> steps;
    } cases[] = {
        {"a send, a started reply and the answer",
         {{accepted(11, u"p-me"_s), 800, AgentPhase::Looking},
          {about(u"AGENT_REPLY_STARTED"_s, 11), 0, AgentPhase::Typing},
          {accepted(12, u"p-agent"_s), 0, AgentPhase::None}}},
        {"a skipped reply settles",
         {{accepted(11, u"p-me"_s), 800, AgentPhase::Looking},
          {about(u"ASSISTANT_REPLY_SKIPPED"_s, 11), 0, AgentPhase::None},
          {about(u"AGENT_REPLY_STARTED"_s, 11), 0, AgentPhase::None}}},
        {"a start for an already answered query settles",
         {{accepted(11, u"p-me"_s), 0, AgentPhase::None},
          {accepted(12, u"p-agent"_s), 0, AgentPhase::None},
          {about(u"AGENT_REPLY_STARTED"_s, 11), 0, AgentPhase::None}}},
        {"another member's message starts nothing", {{accepted(11, u"p-ben"_s), 800, AgentPhase::None}}},
        {"another conversation's events are not ours",
         {{[] { auto e = accepted(11, u"p-me"_s); e.insert(u"conversationId"_s, u"g-2"_s); return e; }(), 800,
           AgentPhase::None}}},
    };
    for (const Case &c : cases) {
        ManualClock clock;
        AgentTypingStore typing(clock);
        InterpretPendingStore interpret(clock);
        AgentConversationWatch watch(typing, interpret, kConv);
        // The watch must know who is who before events arrive: a message from p-me starts
        // "looking", one from p-agent ends the indicator, and one from p-ben does neither.
        watch.setParticipants(u"p-me"_s, {u"p-agent"_s});
        watch.setHighestSeq(10);
        int i = 0;
        for (const Step &step : c.steps) {
            watch.handle(readImOutboxEvent(step.event));
            clock.advance(step.advanceMs);
            EXPECT_EQ(typing.phase(kConv), step.phase) << c.name << " step " << i++;
        }
    }
}

// A reading begins at sequence 20 and ends in one of two ways. A text from the agent above that
// sequence removes its state; 90 seconds without one, or a skipped query, leave it marked as
// failed.
TEST(InterpretPending, ReadingsSettleOnTheAgentsReplyAndFailOtherwise) {
    struct Case {
        const char *name;
        std::function<void(AgentConversationWatch &, ManualClock &)> act;
        std::optional<InterpretStatus> status; // nullopt: settled
    } cases[] = {
        {"a text reply above the draw settles",
         [](AgentConversationWatch &w, ManualClock &) { w.handle(readImOutboxEvent(accepted(21, u"p-agent"_s))); },
         std::nullopt},
        {"the card itself does not",
         [](AgentConversationWatch &w, ManualClock &) {
             // Same sender and sequence as in the case before, so the type alone keeps the reading
             // pending.
             w.handle(readImOutboxEvent(accepted(21, u"p-agent"_s, u"CARD"_s)));
         },
         InterpretStatus::Pending},
        {"90 s without a reply fail",
         [](AgentConversationWatch &, ManualClock &c) { c.advance(90'000); }, InterpretStatus::Failed},
        {"a skipped card query fails",
         [](AgentConversationWatch &w, ManualClock &) {
             // The user's card comes first so that the skip for m21 refers to a message the watch
             // has seen.
             w.handle(readImOutboxEvent(accepted(21, u"p-me"_s, u"CARD"_s)));
             w.handle(readImOutboxEvent(about(u"ASSISTANT_REPLY_SKIPPED"_s, 21)));
         },
         InterpretStatus::Failed},
    };
    for (const Case &c : cases) {
        ManualClock clock;
        AgentTypingStore typing(clock);
        InterpretPendingStore interpret(clock);
        AgentConversationWatch watch(typing, interpret, kConv);
        watch.setParticipants(u"p-me"_s, {u"p-agent"_s});
        // Begun before the case acts, so the 90 seconds count from here and 21 is the first
        // sequence above the draw.
        interpret.begin(kConv, {InterpretKind::Tarot, u"d1"_s, u"s1"_s}, 20);
        c.act(watch, clock);
        const auto state = interpret.state(kConv);
        // A settled reading has no state left, which is compared as nullopt and so kept apart from
        // one that failed.
        EXPECT_EQ(state ? std::optional(state->status) : std::nullopt, c.status) << c.name;
    }
}

} // namespace
