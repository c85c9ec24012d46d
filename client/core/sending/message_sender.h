#pragma once

#include "core/async/deferred.h"
#include "core/async/lifetime.h"
#include "core/chat/pending_messages.h"
#include "core/env/market.h"
#include "core/islands/island_send_rules.h"
#include "core/outbox/outbox.h"
#include "core/sending/pending_send.h"
#include "core/sending/pending_send_store.h"
#include "core/sending/prepared_media.h"
#include "core/uploads/message_media.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace plix {

class AbortController;
class Clock;
class ImMessageActionsApi;
class KeptMediaFiles;
class KeyValueStore;
class SendContextSource;

struct MessageSenderDeps {
    Clock *clock = nullptr;
    // Over the HTTP client with the message-send time-out.
    ImMessageActionsApi *api = nullptr;
    SendContextSource *context = nullptr;
    KeyValueStore *storage = nullptr;
    Market market = Market::Overseas;
    // The island's send check: false refuses (and has shown why). Unset: all allowed.
    std::function<bool(const QString &conversationId, const IslandSendContent &content)> allowed;
    std::function<void(const QString &localeKey)> toast;
    // Records the service accepted, for the conversation's cache. Called
    // before their echoes go.
    std::function<void(const QString &conversationId, const QList<ImMessage> &records)> accepted;
    // The island list is out of date (capabilities changed).
    std::function<void()> refreshIslands;
    qint64 idleWindowMs = kOutboxIdleWindowMs;
    // Media sends that upload their own file (sendMedia, and every retry of
    // one whose upload did not complete); both unset: media comes uploaded.
    AttachmentUploader *uploader = nullptr;
    KeptMediaFiles *keptMedia = nullptr;
};

// What a reply quotes: the message, and what its echo shows of it until the
// service's copy arrives.
struct SendQuote {
    QString messageId;
    QString preview;
    QString senderName;
};

// Text with every U+FFFC removed, trimmed.
QString cleanSendText(const QString &text);

// The send path of one account: every message the user sends gets a local
// echo under a fresh client message id, kept in the profile's store until the
// service accepted it, and every attempt reuses that id, so the service
// stores it once however often it is sent. Within a conversation, unquoted
// texts wait in its outbox and leave together; quoted sends and composed
// batches queue behind them; stickers leave at once. The dependencies must
// outlive the sender.
class MessageSender final : public PendingMessagesSource {
    Q_OBJECT
public:
    explicit MessageSender(MessageSenderDeps deps, QObject *parent = nullptr);
    ~MessageSender() override;

    // The signed-in account ("<API origin>|<user number>", empty when
    // signed out). A change drops every send of the old account from view
    // (they stay kept for it) and sends the new account's kept ones again,
    // in order, under their ids.
    QCoro::Task<> setAccount(QString account);
    const QString &account() const { return store_.account(); }

    // The new client message id, or empty when nothing was sent (blank text,
    // no account, refused by the island).
    QString sendText(const QString &conversationId, const QString &text, std::optional<SendQuote> quote = {},
                     QJsonObject ext = {});
    // `sticker`: {source: "RANDOM", kind} or {source, memeId}.
    QString sendSticker(const QString &conversationId, QJsonObject sticker, std::optional<SendQuote> quote = {});
    // A prepared photo, video or voice message not uploaded yet: its file is
    // kept in the profile, the row shows the upload's progress, then it is
    // sent alone behind the texts waiting, under `clientMessageId` (empty: a
    // new one). Empty when nothing was sent (refused, the file not kept).
    QString sendMedia(const QString &conversationId, PreparedAttachment prepared, QString clientMessageId = {},
                      std::optional<SendQuote> quote = {});
    // Media with an optional caption, in one batch behind the texts waiting.
    QStringList sendComposed(const QString &conversationId, const QString &text, QList<PreparedMedia> media,
                             std::optional<SendQuote> quote = {});

    // The user is still typing: the waiting texts wait a full window more.
    void notifyTyping(const QString &conversationId);
    // The chat closes: its waiting texts leave now.
    QCoro::Task<> flush(QString conversationId);
    // The window hides: every conversation's waiting texts leave now.
    QCoro::Task<> flushAll();

    // Sends a failed item again under its id; false when it is not failed or
    // not retryable.
    bool retry(const QString &clientMessageId);
    // Drops a failed item, here and in the store.
    bool discard(const QString &clientMessageId);
    // Stops an upload under way and drops its item; false when none runs.
    bool cancelUpload(const QString &clientMessageId);
    // The line is back: items that failed for a passing reason leave again.
    // They also do on their own after a back-off of 1, 2, 4, 8, 16, then 30 s.
    void resendWaiting();

    // The conversation's timeline has these records: an echo goes when the
    // user's own participant sent a record with its client message id.
    void recordsArrived(const QString &conversationId, const QList<ImMessage> &records);

    // Settles with the service's message id once the item was accepted, or
    // throws the failure of its latest attempt. An unknown id throws.
    QCoro::Task<QString> whenAccepted(QString clientMessageId);

    QList<PendingMessage> pending(const QString &conversationId) const override;

private:
    struct Item {
        PendingSend send;
        bool inFlight = false;
        std::optional<Deferred<QString>> accepted;
        double uploadProgress = 0;
        // Aborts the upload under way.
        std::shared_ptr<AbortController> upload;
    };
    struct Conversation {
        QList<Item> items;
        std::unique_ptr<Outbox<QString>> outbox;
    };

    Conversation &conversation(const QString &conversationId);
    Outbox<QString> &outboxOf(const QString &conversationId);
    Item *find(const QString &conversationId, const QString &clientMessageId);
    Item *findAnywhere(const QString &clientMessageId);
    PendingSend newSend(const QString &conversationId, QStringView messageType,
                        const std::optional<SendQuote> &quote);
    void add(PendingSend send);
    void changed(const QString &conversationId);
    QStringList takeForBatch(const QString &conversationId, const QStringList &ids);
    void queueAfterFlush(const QString &conversationId, std::function<QCoro::Task<>()> work);

    QCoro::Task<> sendBatch(QString conversationId, QStringList ids);
    QCoro::Task<> sendOne(QString conversationId, QString clientMessageId);
    // Uploads the item's kept file again and keeps the reference.
    QCoro::Task<> uploadKept(QString conversationId, QString clientMessageId, AbortSignal alive);
    void uploadProgressed(const QString &conversationId, const QString &clientMessageId, double fraction);
    void settle(const QString &conversationId, const QStringList &sent, QList<ImMessage> answers);
    void fail(const QString &conversationId, const QStringList &sent, const std::exception_ptr &error);
    void removeItem(const QString &conversationId, const QString &clientMessageId, const QString &messageId);
    void scheduleResend();

    MessageSenderDeps deps_;
    PendingSendStore store_;
    std::map<QString, Conversation> conversations_;
    std::unique_ptr<Timer> resendTimer_;
    int resendAttempts_ = 0;
    quint64 generation_ = 0;
    Lifetime lifetime_; // last: aborts first
};

} // namespace plix
