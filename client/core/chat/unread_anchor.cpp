/*
 * Finds one sequence number in a single backward scan over the loaded messages, which must be
 * ordered oldest first.
 */
#include "core/chat/unread_anchor.h"

using namespace Qt::StringLiterals;

namespace plix {

std::optional<qint64> resolveFirstUnreadSeq(const MessageList &messages, qint64 count, std::optional<qint64> newestSeq,
                                            const QString &myParticipantId,
                                            const QSet<QString> &systemParticipantIds) {
    if (count <= 0 || messages.isEmpty())
        return std::nullopt;
    qint64 passed = 0;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const ImMessage &record = messages.at(i);
        // An empty sender is not taken for the user's own, even while myParticipantId is empty
        // too.
        const QString sender = record.senderParticipantId.value_or(QString());
        if ((newestSeq && record.conversationSeq > *newestSeq) || (!sender.isEmpty() && sender == myParticipantId)
            || record.messageType == u"SYSTEM_EVENT"_s || record.displayStatus == DisplayStatus::Recalled
            || systemParticipantIds.contains(sender))
            continue;
        // With count 2 and messages 5 (other), 6 (own), 7 (other), the walk passes 7, skips 6 and
        // returns 5.
        if (++passed == count)
            return record.conversationSeq;
    }
    return messages.at(0).conversationSeq;
}

} // namespace plix
