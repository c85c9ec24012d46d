/*
 * Serves reaction lookups from the conversation store and passes reaction merges back to it,
 * keeping no state of its own.
 */
#include "core/chat/store_reaction_host.h"

#include "core/chat/conversation_store.h"

namespace plix {

std::optional<ImMessage> StoreReactionHost::cachedMessage(const QString &messageId) const {
    // Yields a pointer into the store's cache; ids without an entry are skipped.
    const auto findIn = [&](const QStringList &conversationIds) -> const ImMessage * {
        for (const QString &id : conversationIds) {
            if (const auto *entry = store_.entry(id)) {
                if (const ImMessage *record = entry->cache.find(messageId))
                    return record;
            }
        }
        return nullptr;
    };
    const ImMessage *record = findIn(store_.openConversationIds());
    if (!record)
        record = findIn(store_.cachedConversationIds());
    // Copied out, so the caller's message does not depend on the cache entry staying.
    return record ? std::optional<ImMessage>(*record) : std::nullopt;
}

std::optional<QString> StoreReactionHost::ownParticipantId(const QString &conversationId) const {
    return store_.myParticipantId(conversationId);
}

void StoreReactionHost::mergeReactions(const ImMessage &record) {
    store_.mergeReactions(record);
}

} // namespace plix
