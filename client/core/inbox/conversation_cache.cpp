#include "core/inbox/conversation_cache.h"

#include <algorithm>

namespace plix {

void MemoryConversationCache::setOpen(const QString &conversationId, bool open) {
    if (open)
        open_.insert(conversationId);
    else
        open_.remove(conversationId);
}

QList<ImMessage> MemoryConversationCache::records(const QString &conversationId) const {
    return entries_.value(conversationId).records;
}

std::optional<qint64> MemoryConversationCache::syncedSeq(const QString &conversationId) const {
    const auto it = entries_.constFind(conversationId);
    return it == entries_.constEnd() ? std::nullopt : it->syncedSeq;
}

std::optional<qint64> MemoryConversationCache::highestCachedSeq(const QString &conversationId) const {
    const auto it = entries_.constFind(conversationId);
    if (it == entries_.constEnd() || it->records.isEmpty())
        return std::nullopt;
    return it->records.constLast().conversationSeq;
}

bool MemoryConversationCache::needsColdPull(const QString &conversationId) const {
    return entries_.value(conversationId).coldPull;
}

void MemoryConversationCache::markColdPull(const QString &conversationId) {
    if (entries_.contains(conversationId))
        entries_[conversationId].coldPull = true;
}

void MemoryConversationCache::put(Entry &entry, const ImMessage &record) {
    auto at = std::lower_bound(entry.records.begin(), entry.records.end(), record.conversationSeq,
                               [](const ImMessage &m, qint64 seq) { return m.conversationSeq < seq; });
    if (at != entry.records.end() && at->conversationSeq == record.conversationSeq)
        *at = record;
    else
        entry.records.insert(at, record);
    if (entry.records.size() > kMaxRecordsPerConversation)
        entry.records.remove(0, entry.records.size() - kMaxRecordsPerConversation);
}

void MemoryConversationCache::mergeRecord(const ImMessage &record) {
    put(entries_[record.conversationId], record);
}

void MemoryConversationCache::mergeReactions(const ImMessage &record) {
    const auto it = entries_.find(record.conversationId);
    if (it == entries_.end())
        return;
    for (ImMessage &known : it->records) {
        if (known.messageId == record.messageId) {
            known.reactionVersion = record.reactionVersion;
            known.reactions = record.reactions;
        }
    }
}

void MemoryConversationCache::applyNewMessages(const QString &conversationId, const QList<ImMessage> &records) {
    Entry &entry = entries_[conversationId];
    for (const ImMessage &record : records) {
        put(entry, record);
        entry.syncedSeq = std::max(entry.syncedSeq.value_or(0), record.conversationSeq);
    }
}

void MemoryConversationCache::removeMessages(const QString &conversationId, const QStringList &messageIds) {
    const auto it = entries_.find(conversationId);
    if (it != entries_.end())
        it->records.removeIf([&](const ImMessage &m) { return messageIds.contains(m.messageId); });
}

void MemoryConversationCache::clearConversation(const QString &conversationId) {
    const auto it = entries_.find(conversationId);
    if (it != entries_.end())
        it->records.clear();
}

void MemoryConversationCache::evict(const QString &conversationId) {
    entries_.remove(conversationId);
    ++generations_[conversationId];
}

// This stand-in keeps no paging state, so whether older records exist is not kept.
void MemoryConversationCache::seed(const QString &conversationId, const QList<ImMessage> &records, bool) {
    Entry entry;
    for (const ImMessage &record : records) {
        put(entry, record);
        entry.syncedSeq = std::max(entry.syncedSeq.value_or(0), record.conversationSeq);
    }
    entries_.insert(conversationId, std::move(entry));
}

void MemoryConversationCache::seedParticipants(const QString &conversationId, const QString &,
                                               const QList<ImParticipantItem> &participants) {
    participants_.insert(conversationId, participants);
}

} // namespace plix
