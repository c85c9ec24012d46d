/*
 * Finds a message across the lists of a conversation cache, trying each in turn, and extracts a
 * record's reaction state.
 */
#include "core/messages/message_cache.h"

namespace plix {

const SharedMessage *MessageCache::findShared(const QString &messageId) const {
    if (const SharedMessage *record = messages.findShared(messageId))
        return record;
    if (const SharedMessage *record = olderMessages.findShared(messageId))
        return record;
    return detached ? detached->messages.findShared(messageId) : nullptr;
}

// The pointer leads into a list's storage, so use it before that list changes.
const ImMessage *MessageCache::find(const QString &messageId) const {
    const SharedMessage *record = findShared(messageId);
    return record ? &**record : nullptr;
}

ReactionUpdate reactionUpdateOf(const ImMessage &record) {
    return {record.messageId, record.reactionVersion, record.reactions};
}

} // namespace plix
