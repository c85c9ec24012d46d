/*
 * Compares two copies of a message, one group of fields at a time, and returns the differing
 * groups as a flag set. MessageList passes that set to its row observer. Several flags can be set
 * at once.
 */
#include "core/messages/message_changes.h"

namespace plix {

MessageChanges messageChanges(const SharedMessage &before, const SharedMessage &after) {
    // Copies that share one record cannot differ, so the field comparisons are skipped.
    if (before.sharesWith(after))
        return {};
    const ImMessage &a = *before;
    const ImMessage &b = *after;
    // Groups add up: a copy with only a new editedAt yields Status alone, and one that also has
    // another displayPayload yields Status and Content.
    MessageChanges changes;
    if (a.messageType != b.messageType || a.payloadImage != b.payloadImage
        || a.displayTextPreview != b.displayTextPreview || a.displayPayload != b.displayPayload)
        changes |= MessageChange::Content;
    if (a.currentVersion != b.currentVersion || a.displayStatus != b.displayStatus
        || a.unknownDisplayStatus != b.unknownDisplayStatus || a.editedAt != b.editedAt || a.recalledAt != b.recalledAt)
        changes |= MessageChange::Status;
    // A new reactionVersion sets the flag even when the reactions themselves are equal.
    if (a.reactionVersion != b.reactionVersion || a.reactions != b.reactions)
        changes |= MessageChange::Reactions;
    if (a.quotedMessageId != b.quotedMessageId || a.quotedMessage != b.quotedMessage)
        changes |= MessageChange::Quote;
    if (a.senderParticipantId != b.senderParticipantId || a.senderEndpointId != b.senderEndpointId)
        changes |= MessageChange::Sender;
    if (a.messageId != b.messageId || a.clientMessageId != b.clientMessageId || a.conversationId != b.conversationId
        || a.conversationSeq != b.conversationSeq || a.serverReceivedAt != b.serverReceivedAt
        || a.deduplicated != b.deduplicated)
        changes |= MessageChange::Delivery;
    // A field no group names still shows the row as changed.
    if (!changes && !(a == b))
        changes = kAllMessageChanges;
    return changes;
}

} // namespace plix
