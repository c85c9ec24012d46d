/*
 * Switches an agent's reply mode through the service and puts a mention in front of outgoing text
 * when the mode needs one. The toggle reports failures of the service call as an outcome instead
 * of throwing them on.
 */
#include "core/companion/agent_reply_mode.h"

#include "core/companion/island_agent_api.h"
#include "core/text/trim.h"

using namespace Qt::StringLiterals;

namespace plix {

QString nextReplyMode(const QString &previous) {
    return previous == kReplyModeFree ? kReplyModeMentionOnly.toString() : kReplyModeFree.toString();
}

QCoro::Task<ReplyModeOutcome> toggleAgentReplyMode(AgentReplyModeDeps deps, ReplyModeIsland island,
                                                   AbortSignal signal) {
    if (!island.canWrite)
        co_return ReplyModeOutcome::Refused;
    const QString next = nextReplyMode(island.replyMode);
    if (!island.crossRegion && deps.show)
        deps.show(island.spaceNo, next);
    std::optional<QString> key;
    if (island.crossRegion)
        key = deps.newIdempotencyKey();
    try {
        auto call = deps.api->updateReplyMode(island.spaceNo, next, key, signal);
        co_await std::move(call);
    } catch (...) {
        if (signal.aborted())
            co_return ReplyModeOutcome::Failed;
        if (!island.crossRegion && deps.show)
            deps.show(island.spaceNo, island.replyMode);
        co_return ReplyModeOutcome::Failed;
    }
    // Checked again after success, since the abort may come while the answer is under way; show
    // and syncLatest are then left out.
    if (signal.aborted())
        co_return ReplyModeOutcome::Failed;
    if (island.crossRegion && deps.show)
        deps.show(island.spaceNo, next);
    if (deps.syncLatest)
        deps.syncLatest();
    co_return next == kReplyModeMentionOnly ? ReplyModeOutcome::Quiet : ReplyModeOutcome::Free;
}

QString wakeAgentIfPassive(const QString &text, const QString &agentName, const QString &replyMode) {
    const QString name = trim(agentName);
    if (replyMode != kReplyModeMentionOnly || name.isEmpty() || trim(text).isEmpty())
        return text;
    const QString mention = u"@"_s + name;
    if (text == mention)
        return text + u' ';
    // The space is part of the test: for the name Mo, "@Moss hi" does not mention Mo and becomes
    // "@Mo @Moss hi".
    if (text.startsWith(mention + u' '))
        return text;
    return mention + u' ' + text;
}

} // namespace plix
