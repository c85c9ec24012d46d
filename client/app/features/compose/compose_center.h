#pragma once

#include "core/async/lifetime.h"
#include "core/im/im_records.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

namespace plix {
class AttachmentPreparer;
class ChatDrafts;
class Clock;
class MessageActions;
class MessageSender;
class RecalledDrafts;
class SendContextSource;
struct ImMessage;
struct ImQuotedMessage;
struct SendQuote;
}

namespace plix::app {

class AlertHost;
class AttachmentTrayView;
class LocaleStore;
class ToastHost;

// What the chat screen and the composer call, by conversation id: sending,
// retrying and discarding pending rows, unsending and deleting, drafts and
// the requests other screens leave, and the composer's key and mention rules.
// QML singleton `Compose`.
class ComposeCenter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int maxSelection READ maxSelection CONSTANT)

public:
    static constexpr int kMaxSelection = 100;

    struct Parts {
        MessageSender &sender;
        MessageActions &actions;
        ChatDrafts &drafts;
        RecalledDrafts &recalled;
        SendContextSource &context; // who the user is in each conversation
        Clock &clock;
        ToastHost &toasts;
        AlertHost &alerts;
        const LocaleStore &locale;
        // Voice messages are prepared here, then uploaded by the send itself; unset, none is sent.
        AttachmentPreparer *preparer = nullptr;
    };
    explicit ComposeCenter(Parts parts, QObject *parent = nullptr);

    int maxSelection() const { return kMaxSelection; }

    // The label of the conversation's agent when it answers only when
    // mentioned (quiet mode), else empty.
    void setQuietAgent(std::function<QString(const QString &conversationId)> agentLabel);
    // Where the timeline finds a shown message by id (for unsend).
    void setMessageLookup(std::function<std::optional<ImMessage>(const QString &, const QString &)> lookup);

    // What a quote of a message would show now, from the conversation's
    // cache (nullopt: not known there).
    void setQuoteLookup(std::function<std::optional<ImQuotedMessage>(const QString &, const QString &)> lookup);
    // Whether the conversation's island lets messages be quoted, and whether
    // it is a group (only there does a reply mention the quoted sender).
    // Unset: quoting allowed, no group.
    void setQuoteRules(std::function<bool(const QString &conversationId)> quoteAllowed,
                       std::function<bool(const QString &conversationId)> isGroup);

    // Who is in a conversation, as the timeline knows it (nullopt: not yet).
    void setParticipants(std::function<std::optional<ImParticipantList>(const QString &conversationId)> people);
    // The mention picker's entries, [{participantId, label, agent}] in picker order.
    Q_INVOKABLE QVariantList mentionPeople(const QString &conversationId) const;

    // Reply: the message the conversation's next send quotes. Offered for a
    // message the service accepted whose quote would show it (not unsent or
    // gone) when the island allows quotes. The target goes after a send, when
    // the chat closes and when its message is unsent or deleted.
    Q_INVOKABLE bool canReply(const QString &conversationId, const QString &messageId) const;
    Q_INVOKABLE bool setReplyTarget(const QString &conversationId, const QString &messageId);
    Q_INVOKABLE void clearReplyTarget(const QString &conversationId);
    // {messageId, senderName, preview (one line), mentionLabel (empty: no
    // automatic mention)}, or an empty map without a target.
    Q_INVOKABLE QVariantMap replyTarget(const QString &conversationId) const;
    // The conversation's messages changed: a target no longer quotable goes.
    void messagesChanged(const QString &conversationId);

    // The new client message id, or empty when nothing was sent.
    Q_INVOKABLE QString send(const QString &conversationId, const QString &text);
    // With the tray's photos and videos: waits for their uploads (the text
    // leaves with them as the caption) and sends them in the tray's order
    // under the ids they were uploaded with; a failure says why and gives the
    // text back as the draft (draftRestored). Without any, a plain send.
    // The first new client message id, or empty.
    Q_INVOKABLE QString sendWithAttachments(const QString &conversationId, const QString &text,
                                            plix::app::AttachmentTrayView *tray);
    // A finished recording: its row shows the upload, then it is sent as a
    // voice message; a failed upload is made again on retry.
    Q_INVOKABLE void sendVoice(const QString &conversationId, const QString &path, int durationMs);
    Q_INVOKABLE void typing(const QString &conversationId);
    // The chat screen closes (or shows another conversation): its waiting
    // texts leave now, and its reply target goes.
    Q_INVOKABLE void chatClosed(const QString &conversationId);
    Q_INVOKABLE bool retry(const QString &clientMessageId);
    Q_INVOKABLE bool discard(const QString &clientMessageId);
    // Stops a media send's upload and drops the send.
    Q_INVOKABLE bool cancelUpload(const QString &clientMessageId);
    // Whether the message menu offers "Unsend" for a shown message.
    Q_INVOKABLE bool canUnsend(const QString &conversationId, const QString &messageId) const;
    // The text of the user's own unsent text while "Re-edit" is offered, else empty.
    Q_INVOKABLE QString reeditText(const QString &messageId) const;
    // Asks first ("Unsend this message?"), then shows the outcome's text.
    Q_INVOKABLE void confirmUnsend(const QString &conversationId, const QString &messageId);
    // Asks first; at most 100 messages; a failure restores them and says so.
    Q_INVOKABLE void confirmDelete(const QString &conversationId, const QStringList &messageIds);

    Q_INVOKABLE void saveDraft(const QString &conversationId, const QString &text);
    Q_INVOKABLE QString draft(const QString &conversationId) const;
    // What another screen asked this conversation for; empty when nothing.
    Q_INVOKABLE QString takePrefill(const QString &conversationId);
    Q_INVOKABLE QString takeSendRequest(const QString &conversationId);
    // The chat screen got focus: a text another screen asked this
    // conversation to send is sent as if typed (in quiet mode with the
    // agent's mention in front). The new client message id, or empty.
    Q_INVOKABLE QString sendRequested(const QString &conversationId);

    // [{clientMessageId, text, state ("sending", "uploading", "failed"), progress, retryable, failureText}].
    Q_INVOKABLE QVariantList pending(const QString &conversationId) const;

    // Enter sends unless Shift is held or an input method is composing.
    Q_INVOKABLE static bool shouldSendOnEnter(int key, int modifiers, bool composing);
    // The position behind the at sign that opens the mention picker, or -1.
    Q_INVOKABLE static int mentionTrigger(const QString &before, const QString &after);
    // {text, cursor}
    Q_INVOKABLE static QVariant insertMention(const QString &text, int at, const QString &label);
    // The text with the quote's automatic mention in front (the previous
    // quote's taken off first).
    Q_INVOKABLE static QString applyQuoteMention(const QString &text, const QString &previousLabel,
                                                 const QString &label);
    // {text, cursor}, or an empty map when the deletion removed no mention.
    Q_INVOKABLE static QVariant deleteMention(const QString &before, int cursor, const QStringList &labels);

signals:
    void pendingChanged(const QString &conversationId);
    void draftChanged(const QString &conversationId);
    // A send with attachments failed before it left: its text is the draft again.
    void draftRestored(const QString &conversationId, const QString &text);
    void replyTargetChanged(const QString &conversationId);

private:
    struct ReplyTarget {
        QString messageId;
        QString senderName;
        QString preview;
        QString mentionLabel;
    };
    std::optional<ImQuotedMessage> quotable(const QString &conversationId, const QString &messageId) const;
    // The target as the send path quotes it.
    std::optional<SendQuote> replyQuote(const QString &conversationId) const;
    void toast(const QString &key, const QString &kind = QStringLiteral("error"));
    QCoro::Task<> sendAfterUploads(QString conversationId, QString text, QPointer<AttachmentTrayView> tray,
                                   std::optional<SendQuote> quote);
    QCoro::Task<> prepareVoice(QString conversationId, QString path, int durationMs);

    MessageSender &sender_;
    MessageActions &actions_;
    ChatDrafts &drafts_;
    RecalledDrafts &recalled_;
    SendContextSource &context_;
    Clock &clock_;
    ToastHost &toasts_;
    AlertHost &alerts_;
    const LocaleStore &locale_;
    std::function<std::optional<ImMessage>(const QString &, const QString &)> lookup_;
    std::function<QString(const QString &)> quietAgent_;
    std::function<std::optional<ImParticipantList>(const QString &)> people_;
    std::function<std::optional<ImQuotedMessage>(const QString &, const QString &)> quoteLookup_;
    std::function<bool(const QString &)> quoteAllowed_;
    std::function<bool(const QString &)> isGroup_;
    QHash<QString, ReplyTarget> replies_;
    AttachmentPreparer *preparer_ = nullptr;
    // Trays whose send waits for its uploads (only compared, never used).
    QSet<const AttachmentTrayView *> waiting_;
    Lifetime lifetime_; // last: aborts first
};

} // namespace plix::app
