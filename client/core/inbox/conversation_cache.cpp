/*
 * Keeps conversation records in memory in tables keyed by conversation id, with separate tables
 * for participants, open marks and generations. Pushed, pulled and seeded records pass through the
 * static merge, which reconciles, adds and then trims. Only pulled and seeded records move the
 * synced sequence. Generation counters outlive the entries they count, so a caller can compare the
 * value from before its work with the one after.
 */
#include "core/inbox/conversation_cache.h"

#include "core/messages/reconcile.h"

#include <algorithm>

namespace plix {

void MemoryConversationCache::setOpen(const QString &conversationId, bool open) {
    if (open)
        open_.insert(conversationId);
    else
        open_.remove(conversationId);
}

QList<ImMessage> MemoryConversationCache::records(const QString &conversationId) const {
    QList<ImMessage> out;
    const auto it = entries_.constFind(conversationId);
    if (it == entries_.constEnd())
        return out;
    out.reserve(it->messages.messages.size());
    for (const ImMessage &record : it->messages.messages.records())
        out.append(record);
    return out;
}

std::optional<QString> MemoryConversationCache::myParticipantId(const QString &conversationId) const {
    const auto it = participants_.constFind(conversationId);
    // A stored list with an empty own id counts as unknown, so hasParticipants can be true while
    // this gives nothing.
    if (it == participants_.constEnd() || it->myParticipantId.isEmpty())
        return std::nullopt;
    return it->myParticipantId;
}

void MemoryConversationCache::clearAll() {
    // The keys come from entries_, so this must run before the clear. The counters themselves
    // stay, as one restarting at 0 could match a value taken earlier.
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        ++generations_[it.key()];
    entries_.clear();
    participants_.clear();
    open_.clear();
}

std::optional<qint64> MemoryConversationCache::syncedSeq(const QString &conversationId) const {
    const auto it = entries_.constFind(conversationId);
    return it == entries_.constEnd() ? std::nullopt : it->syncedSeq;
}

std::optional<qint64> MemoryConversationCache::highestCachedSeq(const QString &conversationId) const {
    const auto it = entries_.constFind(conversationId);
    if (it == entries_.constEnd() || it->messages.messages.isEmpty())
        return std::nullopt;
    return it->messages.messages.maxSeq();
}

bool MemoryConversationCache::needsColdPull(const QString &conversationId) const {
    return entries_.value(conversationId).coldPull;
}

void MemoryConversationCache::markColdPull(const QString &conversationId) {
    // Without the check operator[] would insert an empty entry and make the conversation look
    // cached.
    if (entries_.contains(conversationId))
        entries_[conversationId].coldPull = true;
}

void MemoryConversationCache::merge(Entry &entry, QList<ImMessage> records) {
    ReconcileResult merged = reconcileMessages(entry.messages, std::move(records));
    entry.messages.messages.merge(merged.items);
    // Trimming follows the merge: 198 held records and 5 with new ids make 203, and 200 stay.
    if (entry.messages.messages.size() > kMaxRecordsPerConversation)
        entry.messages.messages.keepLast(kMaxRecordsPerConversation);
}

void MemoryConversationCache::mergeRecord(const ImMessage &record) {
    // Creates the entry if needed but leaves syncedSeq alone, since a pushed record does not prove
    // that the ones before it arrived.
    merge(entries_[record.conversationId], {record});
}

void MemoryConversationCache::mergeReactions(const ImMessage &record) {
    const auto it = entries_.find(record.conversationId);
    if (it != entries_.end())
        reconcileMessages(it->messages, {}, {}, {reactionUpdateOf(record)});
}

void MemoryConversationCache::applyNewMessages(const QString &conversationId, const QList<ImMessage> &records) {
    Entry &entry = entries_[conversationId];
    merge(entry, records);
    // Synced at 40, records 38 and 43 give 43; a batch of older records cannot lower it.
    for (const ImMessage &record : records)
        entry.syncedSeq = std::max(entry.syncedSeq.value_or(0), record.conversationSeq);
}

void MemoryConversationCache::removeMessages(const QString &conversationId, const QStringList &messageIds) {
    const auto it = entries_.find(conversationId);
    // The qualifier is needed because the member of the same name hides the free function.
    if (it != entries_.end())
        plix::removeMessages(it->messages, messageIds);
}

void MemoryConversationCache::clearConversation(const QString &conversationId) {
    const auto it = entries_.find(conversationId);
    if (it != entries_.end())
        clearMessages(it->messages);
}

void MemoryConversationCache::evict(const QString &conversationId) {
    entries_.remove(conversationId);
    // Counts even when nothing was cached; participants and the open mark stay.
    ++generations_[conversationId];
}

// This stand-in keeps no paging state, so whether older records exist is not kept.
void MemoryConversationCache::seed(const QString &conversationId, const QList<ImMessage> &records, bool) {
    // A fresh Entry drops the old records and the cold-pull flag. With no records the conversation
    // is cached but has no synced sequence.
    Entry entry;
    merge(entry, records);
    for (const ImMessage &record : records)
        entry.syncedSeq = std::max(entry.syncedSeq.value_or(0), record.conversationSeq);
    entries_.insert(conversationId, std::move(entry));
}

void MemoryConversationCache::seedParticipants(const QString &conversationId, const QString &myParticipantId,
                                               const QList<ImParticipantItem> &participants) {
    participants_.insert(conversationId, {myParticipantId, participants});
}

} // namespace plix
