#pragma once

#include "core/async/abort_signal.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>

namespace plix {

class IslandAgentApi;

struct ReplyModeIsland {
    QString spaceNo;
    QString replyMode;        // FREE or MENTION_ONLY
    bool crossRegion = false; // served by another region: no optimistic change, an idempotency key
    bool canWrite = false;    // agent_reply_mode and agent_reply_mode.write
};

struct AgentReplyModeDeps {
    IslandAgentApi *api = nullptr;                                         // required
    std::function<void(const QString &spaceNo, const QString &mode)> show; // what the list shows
    std::function<QString()> newIdempotencyKey;                            // required
    std::function<void()> syncLatest;
};

enum class ReplyModeOutcome { Refused, Quiet, Free, Failed };

// MENTION_ONLY after FREE, FREE after anything else.
QString nextReplyMode(const QString &previous);

// Switches the agent between speaking freely and only when mentioned. The
// list shows the new mode at once (not for cross-region islands) and the old
// one comes back when the service refuses.
QCoro::Task<ReplyModeOutcome> toggleAgentReplyMode(AgentReplyModeDeps deps, ReplyModeIsland island,
                                                   AbortSignal signal);

// A text sent in quiet mode wakes the agent: "@<name> " in front unless it
// already starts so.
QString wakeAgentIfPassive(const QString &text, const QString &agentName, const QString &replyMode);

} // namespace plix
