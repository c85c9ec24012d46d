#include "core/messages/message_cache.h"

namespace plix {

const ImMessage *MessageCache::find(const QString &messageId) const {
    if (const ImMessage *record = messages.find(messageId))
        return record;
    if (const ImMessage *record = olderMessages.find(messageId))
        return record;
    return detached ? detached->messages.find(messageId) : nullptr;
}

ReactionUpdate reactionUpdateOf(const ImMessage &record) {
    return {record.messageId, record.reactionVersion, record.reactions};
}

} // namespace plix
