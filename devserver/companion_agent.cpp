/*
 * Plays the agent's side of conversations with timed steps. Island posts arrive through the
 * onPosted callback, companion messages through heardCompanion, and both schedule their work with
 * after. The delays and the skip choice are fixed when the message arrives, but the activity flags
 * are read when a step fires, so changing them in between affects a reply under way.
 */
#include "devserver/companion_agent.h"

#include "core/time/clock.h"
#include "devserver/clock_offset.h"
#include "devserver/companion_conversation.h"
#include "devserver/database.h"
#include "devserver/realtime_hub.h"
#include "devserver/service_context.h"

#include <QtSql/QSqlQuery>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

struct IslandTurn {
    QString conversationType;
    QString agentParticipant;
    QString agentName;
    QString replyMode;
};

// Joins the conversation to its agent and to the sender, so a missing agent or a sender who is no
// participant gives no row and nullopt. The space's agent name wins over the participant's, and
// the reply mode falls back to FREE.
std::optional<IslandTurn> islandTurn(Database &db, const QString &conversationId, const QString &sender) {
    auto q = db.exec(u"SELECT c.conversation_type, a.participant_id, COALESCE(s.agent_name, a.display_name),"
                     " COALESCE(s.agent_reply_mode, 'FREE'), p.participant_type FROM conversations c"
                     " JOIN participants a ON a.conversation_id = c.conversation_id AND a.participant_type = 'AI_AGENT'"
                     " JOIN participants p ON p.conversation_id = c.conversation_id AND p.participant_id = ?"
                     " LEFT JOIN spaces s ON s.space_no = c.space_no WHERE c.conversation_id = ?"_s,
                     {sender, conversationId});
    // An agent's message starts no turn, which keeps replies from setting off further replies.
    if (!q.next() || q.value(4).toString() == u"AI_AGENT"_s)
        return std::nullopt;
    return IslandTurn{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

} // namespace

CompanionAgent::CompanionAgent(ServiceContext &context, CompanionConversation &companion, QObject *parent)
    : QObject(parent), context_(context), companion_(companion) {
    context_.messages.onPosted([this](const Messages::Posted &posted) { heardIsland(posted); });
}

// Defined here because destroying timers_ needs the full Timer type, which the header merely
// declares.
CompanionAgent::~CompanionAgent() = default;

void CompanionAgent::after(qint64 ms, std::function<void()> step) {
    auto timer = context_.clock.createTimer(this);
    Timer *raw = timer.get();
    connect(raw, &Timer::timeout, this, [this, raw, step = std::move(step)] {
        step();
        // The timer is still emitting its signal here, so the event loop deletes it later. The
        // unique_ptr has to let go of it first, or erasing the entry would delete it at once.
        raw->deleteLater();
        for (auto &t : timers_) {
            if (t.get() == raw)
                static_cast<void>(t.release()); // deleteLater owns it now
        }
        std::erase(timers_, nullptr);
    });
    raw->start(std::max<qint64>(ms, 0));
    timers_.push_back(std::move(timer));
}

void CompanionAgent::heardCompanion(const QString &userNo) {
    if (script_.skip)
        return;
    after(script_.delayMs, [this, userNo] {
        companion_.post(userNo, CompanionConversation::kAgentParticipant,
                        u"Noted! I'm thinking about it with all eight arms."_s, {}, true);
        // Pushed after the post, since the event carries an empty object and the message has to be
        // stored by then.
        context_.hub.pushToCompanionLines(userNo, u"big_octopus.changed"_s, QJsonObject());
    });
}

void CompanionAgent::pushActivity(const QStringList &users, const QString &conversationId, const QString &runId,
                                  qint64 sequence, const QString &kind, const QString &text) {
    QJsonObject data{{u"conversationId"_s, conversationId},
                     {u"runId"_s, runId},
                     {u"sequence"_s, sequence},
                     {u"kind"_s, kind},
                     {u"activity"_s, u"thinking"_s},
                     {u"fallbackText"_s, u"Working on it"_s}};
    if (!text.isEmpty())
        data.insert(u"text"_s, text);
    context_.hub.pushToUsers(users, u"AGENT_ACTIVITY_UPDATED"_s, data);
}

void CompanionAgent::heardIsland(const Messages::Posted &posted) {
    // A repeated post was heard the first time; going on would produce a second reply.
    if (posted.duplicate)
        return;
    const QString conversationId = posted.record.value(u"conversationId"_s).toString();
    const QString queryId = posted.record.value(u"messageId"_s).toString();
    const auto turn =
        islandTurn(context_.db, conversationId, posted.record.value(u"senderParticipantId"_s).toString());
    if (!turn)
        return;
    const QStringList users = posted.recipients;
    const QString text = posted.record.value(u"displayPayload"_s).toObject().value(u"text"_s).toString();
    // Quiet mode applies to groups. For an agent named Zuvo the text must contain "@Zuvo" in that
    // exact case; other conversation types are answered without a mention.
    const bool quiet = turn->conversationType == u"GROUP"_s && turn->replyMode == u"MENTION_ONLY"_s
                       && !text.contains(u"@"_s + turn->agentName);
    const QJsonObject query{{u"queryImMessageId"_s, queryId}};
    if (quiet || script_.skip) {
        after(script_.delayMs / 2, [this, users, conversationId, query] {
            context_.hub.pushToUsers(users, u"im.outbox"_s,
                                     context_.messages.conversationEvent(u"ASSISTANT_REPLY_SKIPPED"_s, conversationId,
                                                                         query));
        });
        return;
    }
    const QString runId = u"run-"_s + QString::number(++runs_);
    // With a delay of 1200 ms the three steps fire at 400, 800 and 1200 ms: start, update, then
    // end and reply. They share a runId and carry sequence 1, 2 and 3, so their order matters.
    after(script_.delayMs / 3, [this, users, conversationId, query, runId] {
        context_.hub.pushToUsers(users, u"im.outbox"_s,
                                 context_.messages.conversationEvent(u"AGENT_REPLY_STARTED"_s, conversationId, query));
        if (!script_.activity)
            return;
        // Starts at sequence 2 and adds an update for a run that was not started; the later steps
        // then push no activity, but the reply still comes.
        if (script_.brokenActivity) {
            pushActivity(users, conversationId, runId, 2, u"start"_s, u"Out of order"_s);
            pushActivity(users, conversationId, u"unknown-run"_s, 3, u"update"_s, u"Not mine"_s);
        } else {
            pushActivity(users, conversationId, runId, 1, u"start"_s, u"Reading the chat"_s);
        }
    });
    after(script_.delayMs * 2 / 3, [this, users, conversationId, runId] {
        if (script_.activity && !script_.brokenActivity)
            pushActivity(users, conversationId, runId, 2, u"update"_s, u"Writing a reply"_s);
    });
    after(script_.delayMs, [this, users, conversationId, runId, turn = *turn] {
        if (script_.activity && !script_.brokenActivity)
            pushActivity(users, conversationId, runId, 3, u"end"_s, {});
        // The reply goes to the recipients returned with it, not to the list captured when the
        // question arrived.
        const auto reply = context_.messages.postText(conversationId, turn.agentParticipant,
                                                      u"On it! Here's what I think, from the bottom of the sea."_s);
        context_.hub.pushToUsers(reply.recipients, u"im.outbox"_s,
                                 context_.messages.outboxEvent(u"MESSAGE_ACCEPTED"_s, reply.record));
    });
}

} // namespace plix::devserver
