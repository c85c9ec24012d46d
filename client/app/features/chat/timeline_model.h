#pragma once

// The rows of one open conversation as the chat screen lists them, newest at
// row 0 (the view lays them out bottom to top): the records of the shown
// window, time labels where more than five minutes passed, and the user's
// sends the service has not accepted yet. What places a row (its time and
// sender) is read when a record enters or changes; its texts and media are
// composed once, when the row is first asked for, since most rows of a long
// conversation are never drawn. A change of the records is applied as the
// insertions, removals and row changes it amounts to, never a reset.

#include "app/features/chat/rows/message_row_roles.h"
#include "core/messages/message_record.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plix {
class ConversationStore;
class MessageTimeFormatter;
class PendingMessagesSource;
struct PendingMessage;
class MessageList;
}

namespace plix::app {

struct TimelineRow {
    QString key;
    SharedMessage source; // the record this row shows (shared, so changes are seen)
    QString kind;
    // The kind without its card: what the row is when no card draws.
    QString bodyKind;
    QString messageId;
    QString clientMessageId;
    QString text;
    QString senderParticipantId;
    QString senderName;
    QString senderAvatar;
    QString senderRole;
    bool mine = false;
    bool showSender = false;
    QString timeText;
    double sentAt = 0;
    QVariantMap media;
    QVariant card;
    QVariantList reactions;
    QVariant quote;
    QString sendState;
    double uploadProgress = 0;
    bool retryable = false;
    bool highlighted = false;
    bool edited = false;
    // False while only the placing fields are set (key to sender); the
    // rest comes from the record, in the model's texts of `generation`.
    bool complete = true;
    int generation = 0;
};

class TimelineModel final : public QAbstractListModel, public MessageRowRoles {
    Q_OBJECT
public:
    struct Texts {
        std::function<QString(QStringView key)> translate;
        QString locale;
        std::function<qint64()> nowMs;
    };

    // What other features lay over a record's row. `readCards` is handed each
    // record copy carrying a card once, before `card` is asked for its render
    // tree (invalid: nothing to draw, the row keeps its body). `reactions`
    // draws a message's pills for the user's participant id.
    struct Decorations {
        std::function<void(const QString &conversationId, const QList<ImMessage> &records)> readCards;
        std::function<QVariant(const ImMessage &record)> card;
        std::function<QVariantList(const QList<ImReaction> &reactions, const QString &ownParticipantId)> reactions;
    };

    // `store` (and `pending`, when given) must outlive the model. The rows
    // come from the store's shown window, or from `source` when given (a
    // read-only window kept elsewhere, which calls refresh() on changes).
    TimelineModel(QString conversationId, ConversationStore &store, Texts texts,
                  PendingMessagesSource *pending = nullptr, std::function<const MessageList *()> source = {},
                  Decorations decorations = {}, QObject *parent = nullptr);
    ~TimelineModel() override;

    void refresh() { rebuild(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row showing a message, -1 when none does.
    Q_INVOKABLE int rowOfMessage(const QString &messageId) const;
    Q_INVOKABLE int rowOfSeq(qint64 seq) const;
    void setHighlighted(const QString &messageId);
    // The "New messages" line stands above the message with this sequence.
    void setUnreadDivider(std::optional<qint64> seq);
    // The language changed: every row's texts are composed again.
    void refreshTexts(Texts texts);
    // The cards of these messages changed: their rows take the new trees
    // (the card and, when a card appears or goes, the kind).
    void refreshCards(const QStringList &messageIds);
    // The reaction directory changed: every row's pills are drawn again.
    void refreshReactions();
    const TimelineRow &row(int i) const { return completed(size_t(i)); }

private:
    void rebuild();
    TimelineRow composeRecord(const SharedMessage &record) const;
    // What placing a record's row needs; fillBody adds the rest.
    void fillHead(TimelineRow &row, const SharedMessage &record) const;
    void fillBody(TimelineRow &row) const;
    // Whether a row's body may wait until it is asked for: nothing placing
    // it, and nothing another feature is told of, depends on the body.
    bool canWait(const TimelineRow &head) const;
    const TimelineRow &completed(size_t i) const;
    QString timeTextOf(double sentAt) const;
    TimelineRow composePending(const PendingMessage &pending) const;
    struct Sender {
        bool mine = false;
        QString role;
        QString name;
        QString avatar;
    };
    void fillSender(TimelineRow &row, const QString &participantId) const;
    Sender resolveSender(const QString &participantId) const;
    void fillCard(TimelineRow &row, const SharedMessage &record) const;
    void recomposeAll();

    QString conversationId_;
    ConversationStore &store_;
    Texts texts_;
    QPointer<PendingMessagesSource> pending_;
    std::function<const MessageList *()> source_;
    Decorations decorations_;
    // The copy of each card-carrying record last handed to readCards.
    mutable QHash<QString, SharedMessage> cardsRead_;
    using RowPtr = std::shared_ptr<const TimelineRow>;
    // What the last build made of the shown list's record at each position:
    // the record (by address: rows hold it, so an unchanged copy keeps it),
    // its row and the time label before it. A record whose copy is the same
    // reuses both without composing anything again.
    struct Built {
        const ImMessage *record = nullptr;
        RowPtr row;
        RowPtr label;
        // Nothing to show for this copy (an agent's "[skip]").
        bool skipped = false;
    };
    RowPtr timeLabelFor(const TimelineRow &row) const;

    std::vector<RowPtr> rows_;
    std::vector<Built> built_;
    // Where the last build's records ended, so new ones can follow them
    // without a pass over the rest; unsent rows after them rule that out.
    std::optional<qint64> lastMs_;
    QString lastSender_;
    int pendingShown_ = 0;
    const MessageList *builtFrom_ = nullptr;
    QHash<QString, RowPtr> composed_;
    // Each sender of the current build, looked up once rather than per row.
    mutable QHash<QString, Sender> senders_;
    // Made on first use, for the texts of one language and day.
    mutable std::unique_ptr<MessageTimeFormatter> formatter_;
    QString highlighted_;
    // Counts language changes, so a waiting row is known to need new texts.
    int generation_ = 0;
    std::optional<qint64> unreadDividerSeq_;
};

} // namespace plix::app
