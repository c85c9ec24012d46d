#pragma once

// The messages of every conversation kept on the device: per conversation the
// latest window (older pages merge into it while the conversation is open), an
// optional jump window, how far forward sync is complete, and what is known of
// every message seen. Closed conversations are trimmed to a small window; open
// ones are left whole. Every change goes through reconcileMessages, so late,
// repeated or older copies never undo newer ones.
//
// Staleness: one counter hands out generations (a new one invalidates every
// read in flight for a conversation), reading intents (a new one means the
// user moved in the timeline) and the epoch (a new one on reset). Work checks
// the token it took before its first co_await after every one.

#include "core/inbox/conversation_cache.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <functional>
#include <optional>

namespace plix {

class ConversationStore final : public QObject, public ConversationCachePort {
    Q_OBJECT
public:
    static constexpr int kCacheWindow = 200;

    struct Entry {
        MessageCache cache;
        bool hasMoreOlder = false;
        std::optional<qint64> syncedSeq;
        bool needsColdPull = false;
        QSet<QString> hiddenIds;
    };

    explicit ConversationStore(QObject *parent = nullptr);

    const Entry *entry(const QString &conversationId) const;
    // The jump window when one is shown, else the latest window.
    const MessageList *shownMessages(const QString &conversationId) const;
    bool isDetached(const QString &conversationId) const;

    // Replaces the entry: window = records, synced to their highest sequence.
    void seed(const QString &conversationId, const QList<ImMessage> &records, bool hasMoreOlder) override;
    // A cold reload: window = cached messages above the page plus the page.
    void replaceLatest(const QString &conversationId, const QList<ImMessage> &records, bool hasMoreOlder,
                       bool keepDetached);
    // Newer records into the window; returns the accepted copies.
    QList<SharedMessage> mergeDelta(const QString &conversationId, QList<ImMessage> records);
    void advanceSyncedSeq(const QString &conversationId, qint64 seq);
    // An older page into the window itself.
    void extendOlder(const QString &conversationId, QList<ImMessage> records, bool hasMoreOlder);
    void mergeMedia(const QString &conversationId, const QList<MediaUpdate> &updates);

    void enterDetached(const QString &conversationId, const QList<ImMessage> &records, bool hasMoreBefore,
                       bool hasMoreAfter, qint64 anchorSeq);
    void appendDetachedOlder(const QString &conversationId, const QList<ImMessage> &records, bool hasMore);
    void appendDetachedNewer(const QString &conversationId, const QList<ImMessage> &records, bool hasMore);
    void exitDetached(const QString &conversationId);
    // The jump window reached the latest messages: its records join the window.
    void mergeDetachedIntoLatest(const QString &conversationId);
    void setMessagesHidden(const QString &conversationId, const QStringList &messageIds, bool hidden);

    // Staleness tokens; a conversation without its own number reads the epoch.
    quint64 generation(const QString &conversationId) const override;
    quint64 readingIntent(const QString &conversationId) const;
    quint64 epoch() const { return epoch_; }
    void invalidateReads(const QString &conversationId);
    void advanceReadingIntent(const QString &conversationId);

    // A view shows the conversation; the returned release is idempotent.
    std::function<void()> markOpen(const QString &conversationId);
    QStringList openConversationIds() const { return openCounts_.keys(); }
    // No view has it open any more: drop positions and trim it fully.
    void releaseReading(const QString &conversationId);

    struct Participants {
        QString myParticipantId;
        QList<ImParticipantItem> items;
    };
    const Participants *participants(const QString &conversationId) const;

    // What a quote of the message shows now (its sender and type included),
    // from its cached record and what is known of its versions: unsent and
    // deleted ones are not available. Nullopt when the cache knows nothing of it.
    std::optional<ImQuotedMessage> quoteOf(const QString &conversationId, const QString &messageId) const;

    // ConversationCachePort
    bool isOpen(const QString &conversationId) const override { return openCounts_.contains(conversationId); }
    QStringList cachedConversationIds() const override { return entries_.keys(); }
    bool isCached(const QString &conversationId) const override { return entries_.contains(conversationId); }
    std::optional<qint64> syncedSeq(const QString &conversationId) const override;
    std::optional<qint64> highestCachedSeq(const QString &conversationId) const override;
    bool needsColdPull(const QString &conversationId) const override;
    void markColdPull(const QString &conversationId) override;
    // A pushed record joins the window when it is known or newer than it;
    // otherwise only what is known of it changes.
    void mergeRecord(const ImMessage &record) override;
    void mergeReactions(const ImMessage &record) override;
    void applyNewMessages(const QString &conversationId, const QList<ImMessage> &records) override;
    void removeMessages(const QString &conversationId, const QStringList &messageIds) override;
    void clearConversation(const QString &conversationId) override;
    void evict(const QString &conversationId) override;
    bool hasParticipants(const QString &conversationId) const override {
        return participants_.contains(conversationId);
    }
    std::optional<QString> myParticipantId(const QString &conversationId) const override;
    void clearAll() override;
    void seedParticipants(const QString &conversationId, const QString &myParticipantId,
                          const QList<ImParticipantItem> &participants) override;

signals:
    // After every change of the conversation's records, window or state.
    void changed(const QString &conversationId);
    void participantsChanged(const QString &conversationId);

private:
    enum class Trim { Normal, Full };
    void trimUnlessOpen(const QString &conversationId, Entry &entry);
    static void trim(Entry &entry, Trim how);
    static void mergeInto(MessageCache &cache, MessageList &list, QList<ImMessage> records);
    quint64 nextToken() { return ++counter_; }

    QHash<QString, Entry> entries_;
    QHash<QString, quint64> generations_;
    QHash<QString, quint64> intents_;
    QHash<QString, int> openCounts_;
    QHash<QString, Participants> participants_;
    quint64 counter_ = 0;
    quint64 epoch_ = 0;
};

} // namespace plix
