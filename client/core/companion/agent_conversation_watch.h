#pragma once

#include "core/im/im_outbox_event.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace plix {

class AgentTypingStore;
class InterpretPendingStore;

inline constexpr QStringView kAgentReplyStartedEvent = u"AGENT_REPLY_STARTED";

// Drives the typing indicator of one open island conversation from its
// "im.outbox" events: the user's own message starts "looking", the agent's
// reply settles it, a started reply shows "typing" and a skipped one clears
// it. The participants tell whose message is whose. A pending divination
// reading settles with the agent's next reply that is not a card, and fails
// when the agent skips a card query.
class AgentConversationWatch {
public:
    AgentConversationWatch(AgentTypingStore &typing, InterpretPendingStore &interpret, QString conversationId);

    void setParticipants(QString myParticipantId, QSet<QString> agentParticipantIds);
    // The highest sequence shown before the first event.
    void setHighestSeq(qint64 seq) { highestSeq_ = std::max(highestSeq_, seq); }
    void handle(const ImOutboxEvent &event);

    const QString &conversationId() const { return conversationId_; }

private:
    std::optional<qint64> seqOf(const QString &messageId) const;

    AgentTypingStore &typing_;
    InterpretPendingStore &interpret_;
    QString conversationId_;
    QString me_;
    QSet<QString> agents_;
    QHash<QString, qint64> seqs_; // message id -> sequence, of messages seen here
    QSet<QString> cards_;         // ids of card messages seen here
    qint64 highestSeq_ = 0;
    qint64 highestAgentSeq_ = 0;
};

} // namespace plix
