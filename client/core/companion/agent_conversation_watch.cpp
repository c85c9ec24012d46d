/*
 * Turns the outbox events of one conversation into calls on the typing and interpret stores.
 * Accepted messages fill the sequence map, the card set and the two highest sequences;
 * reply-started and reply-skipped events name their query by message id and are resolved against
 * that record. Until setParticipants has run, no accepted message counts as the agent's or the
 * user's.
 */
#include "core/companion/agent_conversation_watch.h"

#include "core/companion/agent_typing.h"
#include "core/companion/interpret_pending.h"

namespace plix {

AgentConversationWatch::AgentConversationWatch(AgentTypingStore &typing, InterpretPendingStore &interpret,
                                               QString conversationId)
    : typing_(typing), interpret_(interpret), conversationId_(std::move(conversationId)) {}

void AgentConversationWatch::setParticipants(QString myParticipantId, QSet<QString> agentParticipantIds) {
    me_ = std::move(myParticipantId);
    agents_ = std::move(agentParticipantIds);
}

std::optional<qint64> AgentConversationWatch::seqOf(const QString &messageId) const {
    const auto it = seqs_.constFind(messageId);
    if (it == seqs_.cend())
        return std::nullopt;
    return *it;
}

void AgentConversationWatch::handle(const ImOutboxEvent &event) {
    if (event.conversationId != conversationId_)
        return;
    if (event.eventType.raw == kAgentReplyStartedEvent || event.eventType.value == ImOutboxEventType::AssistantReplySkipped) {
        const QString query = event.payload.value(QLatin1StringView("queryImMessageId")).toString();
        std::optional<qint64> querySeq = seqOf(query);
        if (event.eventType.value == ImOutboxEventType::AssistantReplySkipped) {
            typing_.replySkipped(conversationId_, querySeq, highestSeq_);
            if (cards_.contains(query))
                interpret_.fail(conversationId_);
            return;
        }
        // A query this screen did not see arrive is the send it is waiting on.
        if (!querySeq && typing_.phase(conversationId_) == AgentPhase::Looking)
            querySeq = typing_.sinceSeq(conversationId_) + 1;
        // If the store waits since 41, an unseen query is taken as 42; an agent message at 43 then
        // means it is already answered.
        typing_.replyStarted(conversationId_, querySeq, querySeq && highestAgentSeq_ > *querySeq);
        return;
    }
    if (event.eventType.value != ImOutboxEventType::MessageAccepted)
        return;
    const auto record = outboxMessage(event);
    if (!record)
        return;
    const qint64 seq = record->conversationSeq;
    // Recorded whoever the sender is, because a later reply event may name this id as its query.
    seqs_.insert(record->messageId, seq);
    const bool card = record->isType(u"CARD");
    if (card)
        cards_.insert(record->messageId);
    const QString sender = record->senderParticipantId.value_or(QString());
    if (agents_.contains(sender)) {
        // The maximum keeps the mark from falling when an older message arrives late.
        highestAgentSeq_ = std::max(highestAgentSeq_, seq);
        typing_.agentMessage(conversationId_, seq);
        interpret_.agentReply(conversationId_, seq, card);
    } else if (!me_.isEmpty() && sender == me_ && typing_.phase(conversationId_) != AgentPhase::Typing) {
        // The store expects the highest sequence before the send: own message 42 gives 41, so a
        // reply to query 42 still counts as newer.
        typing_.setLooking(conversationId_, seq - 1);
    }
    highestSeq_ = std::max(highestSeq_, seq);
}

} // namespace plix
