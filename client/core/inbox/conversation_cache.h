#pragma once

// What the inbox needs of the per-conversation message cache: which
// conversations are cached or open, how far each is synced, and the cache
// operations realtime events and warming perform. The timeline's
// ConversationStore (core/chat) implements it for the application;
// MemoryConversationCache is the small stand-in the inbox's own tests use.

#include "core/im/im_records.h"
#include "core/messages/message_cache.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <optional>

namespace plix {

class ConversationCachePort {
public:
    virtual ~ConversationCachePort() = default;
    virtual bool isOpen(const QString &conversationId) const = 0;
    virtual QStringList cachedConversationIds() const = 0;
    virtual bool isCached(const QString &conversationId) const = 0;
    virtual std::optional<qint64> syncedSeq(const QString &conversationId) const = 0;
    virtual std::optional<qint64> highestCachedSeq(const QString &conversationId) const = 0;
    virtual bool needsColdPull(const QString &conversationId) const = 0;
    virtual void markColdPull(const QString &conversationId) = 0;
    // Grows whenever the conversation's cache is replaced or dropped; work
    // begun under an older generation is abandoned.
    virtual quint64 generation(const QString &conversationId) const = 0;
    // A record pushed by the service.
    virtual void mergeRecord(const ImMessage &record) = 0;
    virtual void mergeReactions(const ImMessage &record) = 0;
    // Records pulled forward; the synced sequence follows the highest.
    virtual void applyNewMessages(const QString &conversationId, const QList<ImMessage> &records) = 0;
    virtual void removeMessages(const QString &conversationId, const QStringList &messageIds) = 0;
    virtual void clearConversation(const QString &conversationId) = 0;
    virtual void evict(const QString &conversationId) = 0;
    // A first page pulled ahead of opening: the conversation's records
    // become these, synced to their highest sequence.
    virtual void seed(const QString &conversationId, const QList<ImMessage> &records, bool hasMoreOlder) = 0;
    virtual bool hasParticipants(const QString &conversationId) const = 0;
    // This account's participant in the conversation, when known.
    virtual std::optional<QString> myParticipantId(const QString &conversationId) const = 0;
    // A change of account: every conversation and participant list goes, and
    // work begun for any of them is abandoned.
    virtual void clearAll() = 0;
    virtual void seedParticipants(const QString &conversationId, const QString &myParticipantId,
                                  const QList<ImParticipantItem> &participants) = 0;
};

// The newest records of each conversation, bounded per conversation. Every
// change goes through the merge rules (reconcileMessages, then
// MessageList::merge), so late or repeated copies never undo newer ones.
class MemoryConversationCache final : public ConversationCachePort {
public:
    static constexpr int kMaxRecordsPerConversation = 200;

    void setOpen(const QString &conversationId, bool open);
    QList<ImMessage> records(const QString &conversationId) const;
    std::optional<QString> myParticipantId(const QString &conversationId) const override;
    void clearAll() override;

    bool isOpen(const QString &conversationId) const override { return open_.contains(conversationId); }
    QStringList cachedConversationIds() const override { return entries_.keys(); }
    bool isCached(const QString &conversationId) const override { return entries_.contains(conversationId); }
    std::optional<qint64> syncedSeq(const QString &conversationId) const override;
    std::optional<qint64> highestCachedSeq(const QString &conversationId) const override;
    bool needsColdPull(const QString &conversationId) const override;
    void markColdPull(const QString &conversationId) override;
    quint64 generation(const QString &conversationId) const override { return generations_.value(conversationId); }
    void mergeRecord(const ImMessage &record) override;
    void mergeReactions(const ImMessage &record) override;
    void applyNewMessages(const QString &conversationId, const QList<ImMessage> &records) override;
    void removeMessages(const QString &conversationId, const QStringList &messageIds) override;
    void clearConversation(const QString &conversationId) override;
    void evict(const QString &conversationId) override;
    void seed(const QString &conversationId, const QList<ImMessage> &records, bool hasMoreOlder) override;
    bool hasParticipants(const QString &conversationId) const override {
        return participants_.contains(conversationId);
    }
    void seedParticipants(const QString &conversationId, const QString &myParticipantId,
                          const QList<ImParticipantItem> &participants) override;

private:
    struct Entry {
        MessageCache messages;
        std::optional<qint64> syncedSeq;
        bool coldPull = false;
    };
    static void merge(Entry &entry, QList<ImMessage> records);

    struct Participants {
        QString myParticipantId;
        QList<ImParticipantItem> items;
    };

    QHash<QString, Entry> entries_;
    QHash<QString, quint64> generations_;
    QSet<QString> open_;
    QHash<QString, Participants> participants_;
};

} // namespace plix
