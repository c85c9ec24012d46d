/*
 * Turns calls made with conversation and message ids into work for the sender, the message actions
 * and the draft stores, and turns the outcomes into toasts, signals and variant maps. What the
 * timeline knows comes through function hooks installed by setters; each is tested before use, so
 * an unset one has a defined fallback. Reply targets live in replies_, one per conversation: typed
 * and attachment sends copy the target into a quote and then clear it. Work that waits runs in
 * coroutines, which check a QPointer or the lifetime signal after a wait before they touch this
 * object.
 */
#include "app/features/compose/compose_center.h"

#include "app/features/attachments/attachment_tray_view.h"
#include "app/i18n/locale_store.h"
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
#include "core/env/api_response.h"
#include "core/messages/message_readers.h"
#include "core/schema/enums.h"
#include "core/sending/chat_drafts.h"
#include "core/sending/mentions.h"
#include "core/sending/message_actions.h"
#include "core/sending/message_sender.h"
#include "core/sending/recall_rules.h"
#include "core/sending/recalled_drafts.h"
#include "core/sending/send_context.h"
#include "core/time/clock.h"
#include "core/uploads/composer_media.h"
#include "core/uploads/upload_error.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>

using namespace Qt::StringLiterals;

namespace plix::app {
namespace {

// pending() hands these strings to QML as a row's state, so renaming one also changes what the
// rows must compare with.
constexpr schema::EnumName<PendingSendState> kStateNames[] = {
    {"sending", PendingSendState::Sending},
    {"uploading", PendingSendState::Uploading},
    {"failed", PendingSendState::Failed},
};

QString stateName(PendingSendState state) {
    return QString(schema::nameOf(kStateNames, state));
}

// Gives a locale key, not the text itself. Ok and Handled give an empty key, which runUnsend takes
// as nothing to show. Without a default label, a compiler can warn when a new result is not
// handled here.
QString recallText(RecallResult result) {
    switch (result) {
    case RecallResult::Expired:
        return u"compose.unsendExpired"_s;
    case RecallResult::Rejected:
        return u"compose.unsendRejected"_s;
    case RecallResult::Network:
        return u"compose.unsendFailed"_s;
    case RecallResult::Ok:
    case RecallResult::Handled:
        break;
    }
    return {};
}

// Each step checks that the screens' object is still there.
QCoro::Task<> runUnsend(QPointer<ComposeCenter> center, AlertHost &alerts, MessageActions &actions,
                        AlertRequest question, ImMessage message, std::function<void(const QString &)> show) {
    // The question, message and callback are parameters by value, so they live in the coroutine
    // frame after confirmUnsend has returned. The alert host and actions are references and must
    // outlive the wait.
    auto asking = alerts.ask(std::move(question));
    const int answer = co_await std::move(asking);
    // Answer 1 is the second button, the confirming one; every other answer ends here with nothing
    // changed.
    if (!center || answer != 1)
        co_return;
    auto recalling = actions.recall(std::move(message));
    const RecallResult result = co_await std::move(recalling);
    // The center is checked a second time because show holds a plain pointer to it, and it may
    // have gone during the recall.
    if (center && !recallText(result).isEmpty())
        show(recallText(result));
}

QCoro::Task<> runDelete(QPointer<ComposeCenter> center, AlertHost &alerts, MessageActions &actions,
                        AlertRequest question, QString conversationId, QStringList ids,
                        std::function<void(const QString &)> show) {
    auto asking = alerts.ask(std::move(question));
    const int answer = co_await std::move(asking);
    if (!center || answer != 1)
        co_return;
    auto deleting = actions.deleteForMe(std::move(conversationId), std::move(ids));
    const bool ok = co_await std::move(deleting);
    // Success stays silent; only a failed deletion gets a toast.
    if (center && !ok)
        show(u"compose.deleteFailed"_s);
}

// What the user is told when attachments could not be made ready.
QString uploadFailureKey(const std::exception_ptr &error) {
    // An exception_ptr cannot be inspected directly, so it is thrown again and sorted by the catch
    // clauses, tried from the top with the catch-all last. The pointer must not be null; the
    // caller passes current_exception() from inside a handler, where it is set.
    try {
        std::rethrow_exception(error);
    } catch (const ComposerUploadError &e) {
        return e.kind() == AttachmentKind::Video ? u"attachments.videoFailedBeforeSend"_s
                                                 : u"attachments.imagesFailedBeforeSend"_s;
    } catch (const UploadError &e) {
        return e.code() == UploadErrorCode::TooLarge ? u"attachments.imageTooLarge"_s
                                                     : u"attachments.imagesFailedBeforeSend"_s;
    } catch (const ApiResponseError &e) {
        // 413 is the HTTP status for a request body that is too large, so it shares its text with
        // the TooLarge code.
        return e.httpStatus() == 413 ? u"attachments.imageTooLarge"_s : u"attachments.imagesFailedBeforeSend"_s;
    } catch (...) {
        return u"attachments.imagesFailedBeforeSend"_s;
    }
}

} // namespace

// Apart from the preparer, which may be null, the parts are kept as references, so they must all
// outlive this object.
ComposeCenter::ComposeCenter(Parts parts, QObject *parent)
    : QObject(parent), sender_(parts.sender), actions_(parts.actions), drafts_(parts.drafts),
      recalled_(parts.recalled), context_(parts.context), clock_(parts.clock), toasts_(parts.toasts),
      alerts_(parts.alerts), locale_(parts.locale), preparer_(parts.preparer) {
    connect(&sender_, &PendingMessagesSource::pendingChanged, this, &ComposeCenter::pendingChanged);
    connect(&drafts_, &ChatDrafts::draftChanged, this, &ComposeCenter::draftChanged);
}

void ComposeCenter::setQuietAgent(std::function<QString(const QString &)> agentLabel) {
    quietAgent_ = std::move(agentLabel);
}

void ComposeCenter::setMessageLookup(std::function<std::optional<ImMessage>(const QString &, const QString &)> lookup) {
    lookup_ = std::move(lookup);
}

void ComposeCenter::setParticipants(std::function<std::optional<ImParticipantList>(const QString &)> people) {
    people_ = std::move(people);
}

// The list is empty both when no hook is set and when the participants are not known yet, so the
// picker cannot tell the two apart.
QVariantList ComposeCenter::mentionPeople(const QString &conversationId) const {
    QVariantList out;
    const std::optional<ImParticipantList> people = people_ ? people_(conversationId) : std::nullopt;
    if (!people)
        return out;
    for (const Mentionable &m : mentionables(*people))
        out << QVariantMap{{u"participantId"_s, m.participantId}, {u"label"_s, m.label}, {u"agent"_s, m.agent}};
    return out;
}

void ComposeCenter::setQuoteLookup(
    std::function<std::optional<ImQuotedMessage>(const QString &, const QString &)> lookup) {
    quoteLookup_ = std::move(lookup);
}

void ComposeCenter::setQuoteRules(std::function<bool(const QString &)> quoteAllowed,
                                  std::function<bool(const QString &)> isGroup) {
    quoteAllowed_ = std::move(quoteAllowed);
    isGroup_ = std::move(isGroup);
}

// The one gate for replying: canReply, setReplyTarget and messagesChanged all ask it, so offering,
// setting and keeping a target follow the same rule. The unset hooks differ: without quoteLookup_
// nothing is quotable, while without quoteAllowed_ every conversation allows it.
std::optional<ImQuotedMessage> ComposeCenter::quotable(const QString &conversationId, const QString &messageId) const {
    if (messageId.isEmpty() || !quoteLookup_ || (quoteAllowed_ && !quoteAllowed_(conversationId)))
        return std::nullopt;
    std::optional<ImQuotedMessage> quote = quoteLookup_(conversationId, messageId);
    if (!quote || quote->quoteState != QuoteState::Available)
        return std::nullopt;
    return quote;
}

bool ComposeCenter::canReply(const QString &conversationId, const QString &messageId) const {
    return quotable(conversationId, messageId).has_value();
}

// On false, an earlier target of the conversation stays as it was.
bool ComposeCenter::setReplyTarget(const QString &conversationId, const QString &messageId) {
    const std::optional<ImQuotedMessage> quote = quotable(conversationId, messageId);
    if (!quote)
        return false;
    // Name and preview are stored as they are now; later changes to the message can remove the
    // target but do not rewrite it.
    ReplyTarget target{.messageId = messageId,
                       .senderName = quote->senderDisplayName.value_or(QString()),
                       .preview = {},
                       .mentionLabel = {}};
    // One line of plain text, as the quote in the row will show it.
    target.preview = resolveQuotePreview(*quote, [this](QStringView key) { return locale_.text(key.toString()); })
                         .simplified();
    // Without known participants or a sender id, the name from the quote stays and the mention
    // label remains empty.
    const std::optional<ImParticipantList> people = people_ ? people_(conversationId) : std::nullopt;
    const QString sender = quote->senderParticipantId.value_or(QString());
    if (people && !sender.isEmpty()) {
        for (const ImParticipantItem &p : people->participants) {
            if (p.participantId == sender)
                target.senderName = sender == people->myParticipantId ? locale_.text(u"composeReply.you"_s)
                                                                      : mentionLabel(p);
        }
        // Only someone the user could mention in a group gets the mention.
        const bool group = isGroup_ && isGroup_(conversationId);
        // Outside a group the loop walks an empty list, so mentionLabel stays empty and no mention
        // is added. The same happens in a group when the sender is not among the mentionable
        // people.
        for (const Mentionable &m : group ? mentionables(*people) : QList<Mentionable>()) {
            if (m.participantId == sender)
                target.mentionLabel = m.label;
        }
    }
    // insert() replaces an existing entry, which keeps it to one target per conversation.
    replies_.insert(conversationId, std::move(target));
    emit replyTargetChanged(conversationId);
    return true;
}

void ComposeCenter::clearReplyTarget(const QString &conversationId) {
    // remove() tells whether an entry existed, so clearing a conversation without a target emits
    // nothing.
    if (replies_.remove(conversationId))
        emit replyTargetChanged(conversationId);
}

QVariantMap ComposeCenter::replyTarget(const QString &conversationId) const {
    const auto found = replies_.constFind(conversationId);
    if (found == replies_.constEnd())
        return {};
    return {{u"messageId"_s, found->messageId},
            {u"senderName"_s, found->senderName},
            {u"preview"_s, found->preview},
            {u"mentionLabel"_s, found->mentionLabel}};
}

void ComposeCenter::messagesChanged(const QString &conversationId) {
    const auto found = replies_.constFind(conversationId);
    // Asks the gate again about the stored id. The iterator must not be used after
    // clearReplyTarget, which removes its entry.
    if (found != replies_.constEnd() && !quotable(conversationId, found->messageId))
        clearReplyTarget(conversationId);
}

// Returns copies, so a send keeps its quote after the target has been cleared.
std::optional<SendQuote> ComposeCenter::replyQuote(const QString &conversationId) const {
    const auto found = replies_.constFind(conversationId);
    if (found == replies_.constEnd())
        return std::nullopt;
    return SendQuote{found->messageId, found->preview, found->senderName};
}

void ComposeCenter::toast(const QString &key, const QString &kind) {
    toasts_.show(locale_.text(key), kind);
}

QString ComposeCenter::send(const QString &conversationId, const QString &text) {
    // The quote is read here, before the target is cleared below. Target and draft go only once
    // the sender has returned an id, so a refused text is still there.
    const QString id = sender_.sendText(conversationId, text, replyQuote(conversationId));
    // Refused, the reply stays for the next try.
    if (id.isEmpty())
        return id;
    clearReplyTarget(conversationId);
    drafts_.setDraft(conversationId, {});
    return id;
}

QString ComposeCenter::sendWithAttachments(const QString &conversationId, const QString &text,
                                          AttachmentTrayView *tray) {
    if (!tray || tray->count() == 0)
        return send(conversationId, text);
    // One send per tray at a time: a second Enter while the first waits
    // for the uploads would send the same items again.
    if (waiting_.contains(tray))
        return {};
    // Read before the coroutine starts, because that may empty the tray. The id matches a later
    // row, since sendAfterUploads reuses the item ids as client message ids.
    const QString first = tray->media().items().first().id;
    // Must come before the coroutine starts: it runs at once up to its first real wait, and a
    // failure met there puts the text back as the draft, which clearing afterwards would wipe.
    drafts_.setDraft(conversationId, {});
    // The quote is copied into the coroutine, so the next line can clear the target while the
    // uploads still run.
    [[maybe_unused]] auto sending = sendAfterUploads(conversationId, text, tray, replyQuote(conversationId));
    clearReplyTarget(conversationId);
    return first;
}

// Text, id and quote are taken by value because the caller's references may end during the wait.
// The tray is a QPointer, which turns null if the tray is destroyed meanwhile.
QCoro::Task<> ComposeCenter::sendAfterUploads(QString conversationId, QString text, QPointer<AttachmentTrayView> tray,
                                              std::optional<SendQuote> quote) {
    const AbortSignal alive = lifetime_.signal();
    waiting_.insert(tray.data());
    // Runs on every way out, including each early return, so the tray can be sent again. It keeps
    // the plain pointer as key because the QPointer may be null by then, and it leaves waiting_
    // alone once the lifetime has ended, as the set may be gone too.
    const auto done = qScopeGuard([this, alive, key = tray.data()] {
        if (!alive.aborted())
            waiting_.remove(key);
    });
    QList<QJsonObject> payloads;
    try {
        auto uploading = tray->media().ensureAllUploaded(alive);
        payloads = co_await std::move(uploading);
    } catch (const AbortError &) {
        // An abort is not a failure to report: no toast, and the draft is not touched.
        co_return;
    } catch (...) {
        if (alive.aborted())
            co_return;
        toast(uploadFailureKey(std::current_exception()));
        // Only an empty draft is filled, so something typed during the uploads is not overwritten
        // by the older text.
        if (drafts_.draft(conversationId).isEmpty()) {
            drafts_.setDraft(conversationId, text);
            emit draftRestored(conversationId, text);
        }
        co_return;
    }
    if (alive.aborted() || !tray)
        co_return;
    // As they are now, with what was uploaded.
    const QList<ComposerMedia::Item> uploaded = tray->media().items();
    QList<PreparedMedia> media;
    // Payload and item are paired by index, so both lists must keep the same order. The double
    // bound keeps at() in range: with three payloads and two items, two entries are built.
    for (qsizetype i = 0; i < payloads.size() && i < uploaded.size(); ++i) {
        const ComposerMedia::Item &item = uploaded.at(i);
        // The kind also picks the key read from the payload: "image" for an image, "video" for
        // everything else.
        const bool image = item.kind == AttachmentKind::Image;
        media << PreparedMedia{.kind = image ? PreparedMedia::Kind::Image : PreparedMedia::Kind::Video,
                               .remote = payloads.at(i).value(image ? u"image"_s : u"video"_s).toObject(),
                               .localUri = item.localPath,
                               .clientMessageId = item.id,
                               .prepared = item.prepared};
    }
    sender_.sendComposed(conversationId, text, std::move(media), std::move(quote));
    // The tray is emptied only after the media were handed over; a failed upload returns earlier
    // and leaves the items in it.
    if (tray)
        tray->clear();
}

void ComposeCenter::sendVoice(const QString &conversationId, const QString &path, int durationMs) {
    // Without a preparer or a path this returns quietly, with no toast.
    if (!preparer_ || path.isEmpty())
        return;
    [[maybe_unused]] auto sending = prepareVoice(conversationId, path, durationMs);
}

QCoro::Task<> ComposeCenter::prepareVoice(QString conversationId, QString path, int durationMs) {
    const AbortSignal alive = lifetime_.signal();
    PreparedAttachment prepared;
    try {
        auto preparing = preparer_->prepare(AttachmentKind::Voice, path, alive);
        prepared = co_await std::move(preparing);
    } catch (const AbortError &) {
        co_return;
    } catch (...) {
        // The signal is checked before toast(), since any error may arrive after this object has
        // ended.
        if (!alive.aborted())
            toast(u"compose.voiceFailed"_s);
        co_return;
    }
    if (alive.aborted())
        co_return;
    // Set after preparing because prepare() is given only the kind, the path and the signal; the
    // length comes from the caller.
    prepared.durationMs = durationMs;
    // Its file is kept with the send, which uploads it (again, after a failure) under its own id.
    if (sender_.sendMedia(conversationId, std::move(prepared)).isEmpty())
        toast(u"compose.voiceFailed"_s);
}

void ComposeCenter::typing(const QString &conversationId) {
    sender_.notifyTyping(conversationId);
}

void ComposeCenter::chatClosed(const QString &conversationId) {
    clearReplyTarget(conversationId);
    // The task is not awaited, so closing the chat does not wait for the flush.
    [[maybe_unused]] auto flushing = sender_.flush(conversationId);
}

bool ComposeCenter::retry(const QString &clientMessageId) {
    return sender_.retry(clientMessageId);
}

bool ComposeCenter::discard(const QString &clientMessageId) {
    return sender_.discard(clientMessageId);
}

bool ComposeCenter::cancelUpload(const QString &clientMessageId) {
    return sender_.cancelUpload(clientMessageId);
}

// False when the message is not found or the user's participant id is not known yet. The wall time
// is read on each call, so an answer holds for that moment and should not be stored.
bool ComposeCenter::canUnsend(const QString &conversationId, const QString &messageId) const {
    const std::optional<ImMessage> message = lookup_ ? lookup_(conversationId, messageId) : std::nullopt;
    const std::optional<QString> mine = context_.knownParticipant(conversationId);
    return message && mine && canRecallMessage(*message, *mine, clock_.wallMs());
}

QString ComposeCenter::reeditText(const QString &messageId) const {
    return recalled_.read(messageId);
}

void ComposeCenter::confirmUnsend(const QString &conversationId, const QString &messageId) {
    const std::optional<ImMessage> message = lookup_ ? lookup_(conversationId, messageId) : std::nullopt;
    // A message the lookup no longer finds is reported as rejected at once, without asking the
    // question.
    if (!message) {
        toast(u"compose.unsendRejected"_s);
        return;
    }
    // The order of the buttons matters: runUnsend acts on answer 1, the second label, so swapping
    // them would make cancel unsend the message.
    AlertRequest question{locale_.text(u"compose.unsendTitle"_s), {},
                          {locale_.text(u"compose.cancel"_s), locale_.text(u"compose.unsendConfirm"_s)}, 1};
    // The callback captures this as a plain pointer; that holds only because runUnsend checks its
    // QPointer before calling it.
    [[maybe_unused]] auto running = runUnsend(this, alerts_, actions_, std::move(question), *message,
                                              [this](const QString &key) { toast(key); });
}

void ComposeCenter::confirmDelete(const QString &conversationId, const QStringList &messageIds) {
    if (messageIds.isEmpty())
        return;
    // Exactly 100 ids pass; 101 give the toast and no question, and nothing is deleted.
    if (messageIds.size() > kMaxSelection) {
        toast(u"compose.selectionLimit"_s);
        return;
    }
    AlertRequest question{locale_.text(u"compose.deleteTitle"_s), {},
                          {locale_.text(u"compose.cancel"_s), locale_.text(u"compose.deleteConfirm"_s)}, 1};
    // The id and the list are copied into the coroutine, so a selection changed while the alert is
    // open does not alter what gets deleted.
    [[maybe_unused]] auto running = runDelete(this, alerts_, actions_, std::move(question), conversationId,
                                              messageIds, [this](const QString &key) { toast(key); });
}

void ComposeCenter::saveDraft(const QString &conversationId, const QString &text) {
    drafts_.setDraft(conversationId, text);
}

QString ComposeCenter::draft(const QString &conversationId) const {
    return drafts_.draft(conversationId);
}

// No request and an empty one both come back as an empty string.
QString ComposeCenter::takePrefill(const QString &conversationId) {
    return drafts_.takePrefillRequest(conversationId).value_or(QString());
}

QString ComposeCenter::takeSendRequest(const QString &conversationId) {
    return drafts_.takeSendRequest(conversationId).value_or(QString());
}

QString ComposeCenter::sendRequested(const QString &conversationId) {
    const std::optional<QString> text = drafts_.takeSendRequest(conversationId);
    // The cleaned text only decides whether anything is left to send; the text passed on below is
    // the uncleaned one.
    if (!text || cleanSendText(*text).isEmpty())
        return {};
    const QString agent = quietAgent_ ? quietAgent_(conversationId) : QString();
    // The empty previous label means there is no earlier mention to take off. No quote is passed,
    // and the reply target and draft stay, because this text did not come from the composer.
    return sender_.sendText(conversationId, agent.isEmpty() ? *text : applyQuoteMention(*text, {}, agent));
}

// Builds a snapshot with failure texts in the current locale; it does not follow later changes, so
// callers read it again on pendingChanged.
QVariantList ComposeCenter::pending(const QString &conversationId) const {
    QVariantList out;
    for (const PendingMessage &p : sender_.pending(conversationId)) {
        out << QVariantMap{
            {u"clientMessageId"_s, p.clientMessageId},
            {u"text"_s, p.echo.displayTextPreview.value_or(QString())},
            {u"state"_s, stateName(p.state)},
            {u"progress"_s, p.uploadProgress},
            {u"retryable"_s, p.retryable},
            {u"failureText"_s, p.failureKey.isEmpty() ? QString() : locale_.text(p.failureKey)},
        };
    }
    return out;
}

// Both the main Return key and the keypad's Enter count. Only Shift is tested among the modifiers:
// Ctrl+Enter sends, Shift+Enter does not. While composing, Enter belongs to the input method.
bool ComposeCenter::shouldSendOnEnter(int key, int modifiers, bool composing) {
    return (key == Qt::Key_Return || key == Qt::Key_Enter) && !(modifiers & Qt::ShiftModifier) && !composing;
}

int ComposeCenter::mentionTrigger(const QString &before, const QString &after) {
    // The plix:: prefix is needed here and in the wrappers below: inside the class the bare name
    // finds the member itself and hides the free function.
    return int(plix::mentionTrigger(before, after).value_or(-1));
}

QVariant ComposeCenter::insertMention(const QString &text, int at, const QString &label) {
    const ComposerEdit edit = plix::insertMention(text, at, label);
    return QVariantMap{{u"text"_s, edit.text}, {u"cursor"_s, int(edit.cursor)}};
}

QString ComposeCenter::applyQuoteMention(const QString &text, const QString &previousLabel, const QString &label) {
    return plix::applyQuoteMention(text, previousLabel, label);
}

QVariant ComposeCenter::deleteMention(const QString &before, int cursor, const QStringList &labels) {
    const auto edit = plix::deleteMention(before, cursor, labels);
    // An empty map has no text or cursor key, so the caller must test for them before replacing
    // the composer's text.
    if (!edit)
        return QVariantMap();
    return QVariantMap{{u"text"_s, edit->text}, {u"cursor"_s, int(edit->cursor)}};
}

} // namespace plix::app
