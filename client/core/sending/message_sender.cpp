/*
 * Carries outgoing messages from the user's action to the service's record, in one list of pending
 * items per conversation. A new send is saved, appended to its list, then handed to the
 * conversation's outbox or, for a sticker, sent directly. sendBatch and sendOne make the requests
 * and end in settle or fail. Since the lists can change during a wait, both look their items up
 * again by client message id and compare generation_, which setAccount raises when it clears the
 * lists. Passing failures leave again through resendWaiting after a growing delay.
 */
#include "core/sending/message_sender.h"

#include "core/errors/error.h"
#include "core/im/im_message_actions_api.h"
#include "core/sending/client_message_id.h"
#include "core/sending/kept_media.h"
#include "core/sending/send_context.h"
#include "core/sending/send_failure.h"
#include "core/time/clock.h"

#include <QtCore/QJsonArray>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

#include <vector>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The body is built from the item as it stands at request time, so a repeated attempt carries the
// same clientMessageId as the first. ext goes out with texts only, and an absent quote adds no key
// at all.
QJsonObject requestOf(const PendingSend &send, const SendContext &context) {
    QJsonObject body{{u"conversationId"_s, send.conversationId},
                     {u"senderEndpointId"_s, context.endpointId},
                     {u"senderParticipantId"_s, context.participantId},
                     {u"clientMessageId"_s, send.clientMessageId},
                     {u"messageType"_s, send.messageType},
                     {u"payloadSchema"_s, send.payloadSchema()},
                     {u"payload"_s, send.wirePayload()}};
    if (send.isText() && !send.ext.isEmpty())
        body.insert(u"ext"_s, send.ext);
    if (send.isQuoted())
        body.insert(u"quotedMessageId"_s, send.quotedMessageId);
    return body;
}

// The fallbacks matter here: a RANDOM sticker whose kind is neither dice nor food counts as
// RandomStickerRps, and a missing or unknown source counts as BuiltinSticker. For example, source
// RANDOM with kind dice needs RandomStickerDice.
IslandCapability stickerCapability(const QJsonObject &sticker) {
    const QString source = sticker.value(u"source"_s).toString();
    if (source == u"RANDOM") {
        const QString kind = sticker.value(u"kind"_s).toString();
        return kind == u"dice"   ? IslandCapability::RandomStickerDice
               : kind == u"food" ? IslandCapability::RandomStickerFood
                                 : IslandCapability::RandomStickerRps;
    }
    return source == u"CUSTOM" ? IslandCapability::CustomSticker : IslandCapability::BuiltinSticker;
}

// Decides in resendWaiting which failed items may share a request. Stickers and voice messages do
// not qualify, so they go through sendOne.
bool batchable(const PendingSend &send) {
    // Media whose upload did not complete goes alone, uploading first.
    return send.messageType == u"TEXT"
        || ((send.messageType == u"IMAGE" || send.messageType == u"VIDEO") && send.holdsReference());
}

IslandCapability mediaCapability(AttachmentKind kind) {
    return kind == AttachmentKind::Voice   ? IslandCapability::Voice
           : kind == AttachmentKind::Video ? IslandCapability::Video
                                           : IslandCapability::Image;
}

QStringView mediaType(AttachmentKind kind) {
    return kind == AttachmentKind::Voice   ? message_types::Voice
           : kind == AttachmentKind::Video ? message_types::Video
                                           : message_types::Image;
}

} // namespace

// The object replacement character U+FFFC, which stands for an embedded object in rich text, goes
// first and the trim follows, so spaces that stood beside it at the ends go too. A text made only
// of such characters and spaces becomes empty, which sendText refuses.
QString cleanSendText(const QString &text) {
    QString out = text;
    out.remove(QChar(0xFFFC));
    return out.trimmed();
}

MessageSender::MessageSender(MessageSenderDeps deps, QObject *parent)
    : PendingMessagesSource(parent), deps_(std::move(deps)), store_(*deps_.storage),
      resendTimer_(deps_.clock->createTimer()) {
    Q_ASSERT(deps_.clock && deps_.api && deps_.context && deps_.storage);
    connect(resendTimer_.get(), &Timer::timeout, this, &MessageSender::resendWaiting);
}

MessageSender::~MessageSender() = default;

// Switches the sender to another account, or to none when the name is empty. The lists are emptied
// before the first co_await, so callers see no item of the old account while the new one's sends
// load. Naming the current account again changes nothing.
QCoro::Task<> MessageSender::setAccount(QString account) {
    if (account == store_.account())
        co_return;
    // Raised before anything is cleared: a coroutine still waiting on a request for the old
    // account finds a different number when it wakes and ends without touching the new lists.
    ++generation_;
    const quint64 generation = generation_;
    const AbortSignal alive = lifetime_.signal();
    resendTimer_->stop();
    resendAttempts_ = 0;
    // The ids are gathered before the clear, because pendingChanged has to reach each conversation
    // whose rows are about to vanish.
    QStringList shown;
    for (auto &[id, conversation] : conversations_) {
        shown << id;
        for (Item &item : conversation.items) {
            // Whoever waits in whenAccepted gets an error now, as the item that would have
            // answered them is about to be destroyed.
            if (item.accepted)
                item.accepted->reject(ScopeChangedError());
        }
    }
    // The outboxes end their queued work; nothing of it reaches the new account.
    conversations_.clear();
    deps_.context->reset();
    store_.setAccount(account);
    for (const QString &id : shown)
        emit pendingChanged(id);
    if (account.isEmpty())
        co_return;
    auto loading = store_.load();
    PendingSendStore::Loaded loaded = co_await std::move(loading);
    // A second setAccount during the load makes this result stale; its sends belong to an account
    // that is no longer shown.
    if (alive.aborted() || generation != generation_)
        co_return;
    QStringList touched;
    for (PendingSend &send : loaded.sends) {
        store_.adopt(send);
        if (send.state != PendingSendState::Failed) {
            // It was on its way when the last run ended: it leaves again.
            send.state = PendingSendState::Failed;
            // Failed together with resendable is what resendWaiting looks for, so the call at the
            // end of this method picks the send up. Sends stored as Failed keep their own flags,
            // and those that were not resendable wait for the user.
            send.resendable = true;
        }
        if (!touched.contains(send.conversationId))
            touched << send.conversationId;
        Conversation &into = conversation(send.conversationId);
        into.items.append(Item{.send = std::move(send)});
    }
    // Files no kept send names were left by a crash; with sends that could not
    // be read, they may be theirs.
    if (deps_.keptMedia && loaded.complete) {
        // Collected from conversations_ and not from loaded.sends, whose entries were moved away
        // above. This also covers sends added while the load was awaited, whose files would
        // otherwise be dropped by keepOnly.
        QSet<QString> withFiles;
        for (const auto &[id, conversation] : conversations_) {
            for (const Item &item : conversation.items)
                withFiles << item.send.clientMessageId;
        }
        deps_.keptMedia->keepOnly(account, withFiles);
    }
    for (const QString &id : touched)
        emit pendingChanged(id);
    resendWaiting();
}

// Creates the entry when there is none. Code that only wants to look uses conversations_.find,
// which leaves no empty conversation behind.
MessageSender::Conversation &MessageSender::conversation(const QString &conversationId) {
    return conversations_[conversationId];
}

// The outbox is made on first use and belongs to the conversation, so clearing conversations_ ends
// it too. Its flush callback holds the conversation id by value and passes the collected ids to
// sendBatch. No persist hook is given, since add() has already saved each send.
Outbox<QString> &MessageSender::outboxOf(const QString &conversationId) {
    Conversation &c = conversation(conversationId);
    if (!c.outbox) {
        c.outbox = std::make_unique<Outbox<QString>>(
            *deps_.clock, OutboxConfig<QString>{.flush = [this, conversationId](QList<QString> ids) {
                                                    return sendBatch(conversationId, std::move(ids));
                                                },
                                                .persist = {},
                                                .idleWindowMs = deps_.idleWindowMs});
    }
    return *c.outbox;
}

// Returns a pointer into the item list, or null. It must not be kept across a co_await, because
// items may be appended or removed meanwhile; look the item up again instead.
MessageSender::Item *MessageSender::find(const QString &conversationId, const QString &clientMessageId) {
    const auto found = conversations_.find(conversationId);
    if (found == conversations_.end())
        return nullptr;
    for (Item &item : found->second.items) {
        if (item.send.clientMessageId == clientMessageId)
            return &item;
    }
    return nullptr;
}

MessageSender::Item *MessageSender::findAnywhere(const QString &clientMessageId) {
    for (auto &[id, conversation] : conversations_) {
        if (Item *item = find(id, clientMessageId))
            return item;
    }
    return nullptr;
}

// Only fills in a record: nothing is saved or listed until add() gets it. That lets sendMedia and
// sendComposed replace the id, attach media or place the quote first.
PendingSend MessageSender::newSend(const QString &conversationId, QStringView messageType,
                                   const std::optional<SendQuote> &quote) {
    PendingSend send;
    send.clientMessageId = newClientMessageId();
    send.conversationId = conversationId;
    send.messageType = messageType.toString();
    send.createdAtMs = deps_.clock->wallMs();
    if (quote) {
        send.quotedMessageId = quote->messageId;
        send.quotedPreview = quote->preview;
        send.quotedSenderName = quote->senderName;
    }
    return send;
}

void MessageSender::add(PendingSend send) {
    // Kept before the first attempt, so no crash can lose it.
    store_.save(send);
    // Copied out before the next line moves send away, as the id is still needed for the signal.
    const QString conversationId = send.conversationId;
    conversation(conversationId).items.append(Item{.send = std::move(send)});
    changed(conversationId);
}

void MessageSender::changed(const QString &conversationId) {
    emit pendingChanged(conversationId);
}

// Hands the work to the conversation's outbox instead of starting it here, so quoted texts, media
// and resends take their turn with the batched texts. An outbox is created if the conversation has
// none yet.
void MessageSender::queueAfterFlush(const QString &conversationId, std::function<QCoro::Task<>()> work) {
    // Its outcome is the items' state; nobody awaits it.
    [[maybe_unused]] auto queued = outboxOf(conversationId).runAfterFlush(std::move(work));
}

// Returns the new client message id, or an empty string when nothing was queued: the cleaned text
// is empty, no account or conversation is set, or the allowed hook refuses. A plain text waits in
// the outbox to share a batch, while a quoted one goes in a request of its own through sendOne.
QString MessageSender::sendText(const QString &conversationId, const QString &text, std::optional<SendQuote> quote,
                                QJsonObject ext) {
    const QString cleaned = cleanSendText(text);
    if (cleaned.isEmpty() || store_.account().isEmpty() || conversationId.isEmpty())
        return {};
    if (deps_.allowed && !deps_.allowed(conversationId, IslandSendContent{cleaned, quote.has_value(), {}}))
        return {};
    PendingSend send = newSend(conversationId, message_types::Text, quote);
    send.text = cleaned;
    send.ext = std::move(ext);
    // The id and the quoted flag are read before add() takes the send over.
    const QString id = send.clientMessageId;
    const bool quoted = send.isQuoted();
    add(std::move(send));
    if (quoted)
        queueAfterFlush(conversationId, [this, conversationId, id] { return sendOne(conversationId, id); });
    else
        outboxOf(conversationId).enqueue(id);
    return id;
}

// Returns an empty string when refused. Otherwise sendOne starts at once, as QCoro tasks do, and
// marks the item in flight before its first wait, so the returned id names a send that is already
// under way.
QString MessageSender::sendSticker(const QString &conversationId, QJsonObject sticker, std::optional<SendQuote> quote) {
    if (store_.account().isEmpty() || conversationId.isEmpty())
        return {};
    const IslandCapability needed = stickerCapability(sticker);
    if (deps_.allowed && !deps_.allowed(conversationId, IslandSendContent{{}, quote.has_value(), {needed}}))
        return {};
    PendingSend send = newSend(conversationId, message_types::Sticker, quote);
    send.payload = QJsonObject{{u"sticker"_s, sticker}};
    const QString id = send.clientMessageId;
    add(std::move(send));
    // Stickers do not wait for the texts.
    [[maybe_unused]] auto sending = sendOne(conversationId, id);
    return id;
}

// Queues an attachment that still has to be uploaded. Its file is kept on this device first, since
// uploadKept reads it back from there on the first attempt as on later ones. Without an uploader
// or a place to keep files the send is refused with an empty id.
QString MessageSender::sendMedia(const QString &conversationId, PreparedAttachment prepared, QString clientMessageId,
                                 std::optional<SendQuote> quote) {
    if (store_.account().isEmpty() || conversationId.isEmpty() || !deps_.uploader || !deps_.keptMedia)
        return {};
    const IslandSendContent content{{}, quote.has_value(), {mediaCapability(prepared.kind)}};
    if (deps_.allowed && !deps_.allowed(conversationId, content))
        return {};
    PendingSend send = newSend(conversationId, mediaType(prepared.kind), quote);
    // The caller's id must replace the generated one before keep(), which files the media under
    // it; uploadKept and removeItem later use the same id to reach the file.
    if (!clientMessageId.isEmpty())
        send.clientMessageId = clientMessageId;
    try {
        send.media = deps_.keptMedia->keep(store_.account(), send.clientMessageId, prepared);
    } catch (const Error &) {
        // Clears whatever keep() may have stored before it failed. The send was not added yet, so
        // no row appears and the empty id tells the caller.
        deps_.keptMedia->remove(store_.account(), send.clientMessageId);
        return {};
    }
    // Shown as uploading while it waits its turn, but cancelUpload answers false until uploadKept
    // has set the item's abort controller.
    send.state = PendingSendState::Uploading;
    const QString id = send.clientMessageId;
    add(std::move(send));
    queueAfterFlush(conversationId, [this, conversationId, id] { return sendOne(conversationId, id); });
    return id;
}

// Sends media that already have a remote reference, with an optional caption, as one batch. For
// waiting texts t1 and t2, a photo p and a caption c without a quote, the batch asks for t1, t2,
// p, c, while the returned list holds only p and c.
QStringList MessageSender::sendComposed(const QString &conversationId, const QString &text, QList<PreparedMedia> media,
                                        std::optional<SendQuote> quote) {
    const QString caption = cleanSendText(text);
    if (store_.account().isEmpty() || conversationId.isEmpty() || (caption.isEmpty() && media.isEmpty()))
        return {};
    IslandSendContent content{caption, quote.has_value(), {}};
    for (const PreparedMedia &m : media)
        content.media << (m.kind == PreparedMedia::Kind::Image ? IslandCapability::Image : IslandCapability::Video);
    if (deps_.allowed && !deps_.allowed(conversationId, content))
        return {};
    QStringList ids;
    // Without a quote the waiting texts lead the batch.
    if (!quote)
        ids = outboxOf(conversationId).drainItems();
    QList<PendingSend> created;
    for (const PreparedMedia &m : media) {
        const bool image = m.kind == PreparedMedia::Kind::Image;
        PendingSend send = newSend(conversationId, image ? message_types::Image : message_types::Video, {});
        if (!m.clientMessageId.isEmpty())
            send.clientMessageId = m.clientMessageId;
        send.payload = QJsonObject{{image ? u"image"_s : u"video"_s, m.remote}};
        // The kept file is a reserve: if the service refuses the reference, fail() clears the
        // payload of a send with media, and sendOne then uploads from the file.
        if (m.prepared && deps_.keptMedia) {
            try {
                send.media = deps_.keptMedia->keep(store_.account(), send.clientMessageId, *m.prepared);
            } catch (const Error &) {
                // It goes with its reference only.
                deps_.keptMedia->remove(store_.account(), send.clientMessageId);
            }
        }
        created << send;
    }
    if (!caption.isEmpty()) {
        PendingSend send = newSend(conversationId, message_types::Text, {});
        send.text = caption;
        created << send;
    }
    // The quote goes on the caption, else on the last item.
    if (quote) {
        // last() needs an element, and the check at the top gives one: caption and media are not
        // both empty. With two photos, no caption and a quote, the second photo carries the quote.
        created.last().quotedMessageId = quote->messageId;
        created.last().quotedPreview = quote->preview;
        created.last().quotedSenderName = quote->senderName;
    }
    QStringList mine;
    for (PendingSend &send : created) {
        mine << send.clientMessageId;
        add(std::move(send));
    }
    ids << mine;
    queueAfterFlush(conversationId, [this, conversationId, ids] { return sendBatch(conversationId, ids); });
    return mine;
}

// Typing in a conversation without an outbox has nothing to postpone, so no entry is created for
// it.
void MessageSender::notifyTyping(const QString &conversationId) {
    const auto found = conversations_.find(conversationId);
    if (found != conversations_.end() && found->second.outbox)
        found->second.outbox->postponeOnTyping();
}

QCoro::Task<> MessageSender::flush(QString conversationId) {
    const auto found = conversations_.find(conversationId);
    if (found == conversations_.end() || !found->second.outbox)
        co_return;
    try {
        co_await found->second.outbox->flushNow();
    } catch (...) {
        // The items show how it went.
    }
}

// All flushes are started in the first loop, as QCoro tasks run at once, and only then awaited.
// One slow conversation therefore does not hold back the start of the next.
QCoro::Task<> MessageSender::flushAll() {
    std::vector<QCoro::Task<>> flushing;
    for (auto &[id, conversation] : conversations_) {
        if (conversation.outbox && conversation.outbox->pendingCount() > 0)
            flushing.push_back(flush(id));
    }
    for (auto &task : flushing)
        co_await std::move(task);
}

// The user's own retry. It needs retryable, not resendable, so it also covers failures that do not
// leave again by themselves. The state turns to Sending before the work is queued, so a second tap
// finds no failed item and returns false.
bool MessageSender::retry(const QString &clientMessageId) {
    Item *item = findAnywhere(clientMessageId);
    if (!item || item->send.state != PendingSendState::Failed || !item->send.retryable || item->inFlight)
        return false;
    item->send.state = PendingSendState::Sending;
    item->send.failureKey.clear();
    const QString conversationId = item->send.conversationId;
    changed(conversationId);
    const QString id = clientMessageId;
    queueAfterFlush(conversationId, [this, conversationId, id] { return sendOne(conversationId, id); });
    return true;
}

// Drops a failed send for good, with its stored record and kept file. An item in flight is left
// alone, as its request may still be answered.
bool MessageSender::discard(const QString &clientMessageId) {
    Item *item = findAnywhere(clientMessageId);
    if (!item || item->send.state != PendingSendState::Failed || item->inFlight)
        return false;
    // A copy, because removeItem erases the item that holds the original and still needs the id
    // afterwards for its signal.
    const QString conversationId = item->send.conversationId;
    if (item->accepted)
        item->accepted->reject(AbortError(u"The send was discarded"_s));
    // The empty message id tells removeItem that the send was not accepted, so the Deferred is not
    // resolved.
    removeItem(conversationId, clientMessageId, {});
    return true;
}

// Works only while an upload is running: afterwards uploadKept resets the controller and this
// returns false.
bool MessageSender::cancelUpload(const QString &clientMessageId) {
    Item *item = findAnywhere(clientMessageId);
    if (!item || item->send.state != PendingSendState::Uploading || !item->upload)
        return false;
    // Holds the controller beyond the removal of the item, which owns the other reference.
    const std::shared_ptr<AbortController> upload = item->upload;
    if (item->accepted)
        item->accepted->reject(AbortError(u"The send was cancelled"_s));
    removeItem(item->send.conversationId, clientMessageId, {});
    // Aborted after the item is gone: when the upload's error reaches sendOne, its lookup finds
    // nothing and it ends quietly. In the other order the cancellation could be reported as a
    // failed send.
    upload->abort();
    return true;
}

// Queues every failed item that may leave by itself, in list order. Neighbours that can share a
// request are gathered in run, and an item that must go alone first closes the run before it. A
// text A, an image B with its reference, a sticker C and an image D with its reference are queued
// as a batch of A and B, then C, then a batch of D.
void MessageSender::resendWaiting() {
    // This is also called from setAccount, not just by the timer. Stopping it here ends a wait
    // that is still running, and the next passing failure starts a new one.
    resendTimer_->stop();
    for (auto &[conversationId, conversation] : conversations_) {
        QStringList run;
        const QString id = conversationId;
        auto queueRun = [&] {
            if (!run.isEmpty())
                queueAfterFlush(id, [this, id, ids = run] { return sendBatch(id, ids); });
            run.clear();
        };
        for (const Item &item : conversation.items) {
            const PendingSend &send = item.send;
            if (send.state != PendingSendState::Failed || !send.resendable || item.inFlight)
                continue;
            if (batchable(send)) {
                run << send.clientMessageId;
                continue;
            }
            queueRun();
            queueAfterFlush(id, [this, id, one = send.clientMessageId] { return sendOne(id, one); });
        }
        queueRun();
    }
}

// Picks the items for one request and marks them in flight before any wait, so no other batch or
// sendOne can take them too. The result follows the order of the item list, not that of ids, and
// may hold waiting texts that nobody asked for.
QStringList MessageSender::takeForBatch(const QString &conversationId, const QStringList &ids) {
    QStringList taken;
    const auto found = conversations_.find(conversationId);
    if (found == conversations_.end())
        return taken;
    for (Item &item : found->second.items) {
        PendingSend &send = item.send;
        if (item.inFlight)
            continue;
        const bool asked = ids.contains(send.clientMessageId);
        // Texts that failed for a passing reason lead, so the conversation
        // keeps its order.
        const bool waiting = send.state == PendingSendState::Failed && send.resendable && send.isText()
            && !send.isQuoted();
        if (!asked && !waiting)
            continue;
        // An item may have failed for good between being queued and its turn; a queued id does not
        // override that.
        if (asked && send.state == PendingSendState::Failed && !send.resendable)
            continue; // the user decides
        item.inFlight = true;
        send.state = PendingSendState::Sending;
        send.failureKey.clear();
        taken << send.clientMessageId;
    }
    if (!taken.isEmpty())
        changed(conversationId);
    return taken;
}

// Sends the chosen items in one request. The arguments are taken by value because the coroutine
// outlives the call that started it.
QCoro::Task<> MessageSender::sendBatch(QString conversationId, QStringList ids) {
    const AbortSignal alive = lifetime_.signal();
    const quint64 generation = generation_;
    const QStringList batch = takeForBatch(conversationId, ids);
    // Normal when an earlier batch already took or settled all the ids.
    if (batch.isEmpty())
        co_return;
    try {
        auto resolving = deps_.context->contextFor(conversationId, alive);
        const SendContext context = co_await std::move(resolving);
        // The signal is tested before generation_, a member that must not be read once this object
        // is gone. The same test follows each wait below.
        if (alive.aborted() || generation != generation_)
            co_return;
        QJsonArray messages;
        QStringList sent;
        // Looked up again after the wait: recordsArrived may have removed an item meanwhile, and
        // it must not be sent once more. sent then names exactly the items in the request, which
        // settle relies on.
        for (const QString &id : batch) {
            if (const Item *item = find(conversationId, id)) {
                messages.append(requestOf(item->send, context));
                sent << id;
            }
        }
        if (sent.isEmpty())
            co_return;
        auto sending = deps_.api->sendBatchMessages(QJsonObject{{u"messages"_s, messages}}, alive);
        QList<ImMessage> answers = co_await std::move(sending);
        if (alive.aborted() || generation != generation_)
            co_return;
        settle(conversationId, sent, std::move(answers));
    } catch (...) {
        if (alive.aborted() || generation != generation_)
            co_return;
        fail(conversationId, batch, std::current_exception());
    }
}

// Sends one item by itself and uploads its media first if it has no reference yet. An item already
// in flight or gone is skipped, so work queued twice for an id does not overlap.
QCoro::Task<> MessageSender::sendOne(QString conversationId, QString clientMessageId) {
    const AbortSignal alive = lifetime_.signal();
    const quint64 generation = generation_;
    Item *item = find(conversationId, clientMessageId);
    if (!item || item->inFlight)
        co_return;
    item->inFlight = true;
    const bool upload = !item->send.holdsReference();
    item->send.state = upload ? PendingSendState::Uploading : PendingSendState::Sending;
    item->send.failureKey.clear();
    changed(conversationId);
    const QStringList sent{clientMessageId};
    try {
        if (upload) {
            auto uploading = uploadKept(conversationId, clientMessageId, alive);
            co_await std::move(uploading);
            // The item can be cancelled during the upload, in which case there is nothing left to
            // send.
            if (alive.aborted() || generation != generation_ || !find(conversationId, clientMessageId))
                co_return;
        }
        auto resolving = deps_.context->contextFor(conversationId, alive);
        const SendContext context = co_await std::move(resolving);
        if (alive.aborted() || generation != generation_)
            co_return;
        // The pointer from before the waits may no longer be valid, so it is fetched anew.
        item = find(conversationId, clientMessageId);
        if (!item)
            co_return;
        // A copy, since the item may be removed while the request is out and the quote is still
        // needed for the answer.
        const PendingSend send = item->send;
        const QJsonObject body = requestOf(send, context);
        // Each type has its own call; what is not a text, image, video or voice message goes out
        // as a sticker.
        auto sending = send.isText()                              ? deps_.api->sendTextMessage(body, alive)
                       : send.messageType == message_types::Image ? deps_.api->sendImageMessage(body, alive)
                       : send.messageType == message_types::Video ? deps_.api->sendVideoMessage(body, alive)
                       : send.messageType == message_types::Voice ? deps_.api->sendVoiceMessage(body, alive)
                                                                   : deps_.api->sendStickerMessage(body, alive);
        ImMessage answer = co_await std::move(sending);
        if (alive.aborted() || generation != generation_)
            co_return;
        // One request, one record: it can only be this item's.
        if (!answer.clientMessageId)
            answer.clientMessageId = clientMessageId;
        // Gives the record passed to deps_.accepted the same quote that the pending row showed,
        // when the answer leaves it out.
        if (send.isQuoted() && !answer.quotedMessage) {
            answer.quotedMessageId = send.quotedMessageId;
            answer.quotedMessage = *pendingMessageOf(send, {}).echo.quotedMessage;
        }
        settle(conversationId, sent, {answer});
    } catch (...) {
        // Gone: cancelled or discarded meanwhile.
        if (alive.aborted() || generation != generation_ || !find(conversationId, clientMessageId))
            co_return;
        fail(conversationId, sent, std::current_exception());
    }
}

// Uploads the kept file and stores the resulting payload on the item. sendOne calls it with an
// item it has just found, which the first lookup relies on. Errors pass through to sendOne, whose
// catch decides between fail() and a quiet end.
QCoro::Task<> MessageSender::uploadKept(QString conversationId, QString clientMessageId, AbortSignal alive) {
    const quint64 generation = generation_;
    Item *item = find(conversationId, clientMessageId);
    if (!item->send.media || !deps_.uploader || !deps_.keptMedia)
        throw Error(u"MediaKeepError"_s, u"The send has no media to upload"_s);
    PreparedAttachment prepared = deps_.keptMedia->restore(store_.account(), clientMessageId, *item->send.media);
    auto cancel = std::make_shared<AbortController>();
    // From here on cancelUpload can stop the upload. Progress starts again at zero, or steps below
    // those of an earlier attempt would be ignored.
    item->upload = cancel;
    item->uploadProgress = 0;
    const auto progress = [this, alive, conversationId, clientMessageId](double fraction) {
        if (!alive.aborted())
            uploadProgressed(conversationId, clientMessageId, fraction);
    };
    // The upload stops on either signal: the end of this sender or the user's cancel.
    auto uploading = deps_.uploader->upload(std::move(prepared), conversationId, clientMessageId, progress,
                                            anySignal(alive, cancel->signal()));
    QJsonObject payload;
    try {
        payload = co_await std::move(uploading);
    } catch (...) {
        // A finished attempt must not look cancellable, so the controller is dropped before the
        // error travels on. After an account change the item is gone and there is nothing to
        // reset.
        if (!alive.aborted() && generation == generation_) {
            if (Item *failed = find(conversationId, clientMessageId))
                failed->upload.reset();
        }
        throw;
    }
    alive.throwIfAborted();
    item = generation == generation_ ? find(conversationId, clientMessageId) : nullptr;
    // Cancelled or switched away although the upload completed; sendOne makes the same check and
    // stops.
    if (!item)
        co_return;
    item->upload.reset();
    item->uploadProgress = 0;
    item->send.payload = payload;
    item->send.state = PendingSendState::Sending;
    // Kept with its reference: a completed upload is never made again.
    store_.save(item->send);
    changed(conversationId);
}

void MessageSender::uploadProgressed(const QString &conversationId, const QString &clientMessageId, double fraction) {
    Item *item = find(conversationId, clientMessageId);
    // Whole percents: the rows change a hundred times at most.
    const double step = std::floor(std::clamp(fraction, 0.0, 1.0) * 100) / 100;
    if (!item || item->send.state != PendingSendState::Uploading || step <= item->uploadProgress)
        return;
    item->uploadProgress = step;
    changed(conversationId);
}

// Closes a request that was answered. With a and b sent and records for b, b again and an unknown
// x, the first b settles its item, the other two records are skipped, and a is marked failed and
// scheduled to leave again.
void MessageSender::settle(const QString &conversationId, const QStringList &sent, QList<ImMessage> answers) {
    // Answers are matched by client message id: only a record that names an
    // item settles it, whatever order the service answered in.
    QList<ImMessage> matched;
    QHash<QString, QString> messageIds;
    for (ImMessage &answer : answers) {
        const QString id = answer.clientMessageId.value_or(QString());
        // Skips records without an id, with an id not in this request, repeated ones and those of
        // another conversation.
        if (id.isEmpty() || !sent.contains(id) || messageIds.contains(id) || answer.conversationId != conversationId)
            continue;
        messageIds.insert(id, answer.messageId);
        matched << std::move(answer);
    }
    // Any match shows that the service is reachable, so the delays start from the first step
    // again. The records are handed over before the pending items are removed below, so a message
    // does not vanish between its pending row and its record.
    if (!matched.isEmpty()) {
        resendAttempts_ = 0;
        if (deps_.accepted)
            deps_.accepted(conversationId, matched);
    }
    bool unanswered = false;
    for (const QString &id : sent) {
        if (messageIds.contains(id)) {
            removeItem(conversationId, id, messageIds.value(id));
            continue;
        }
        // Not in the answer: it leaves again under its id, and the service
        // answers with its record if it has one.
        if (Item *item = find(conversationId, id)) {
            item->inFlight = false;
            item->send.state = PendingSendState::Failed;
            item->send.resendable = true;
            item->send.failureKey = send_texts::kFailed;
            store_.save(item->send);
            if (item->accepted) {
                item->accepted->reject(Error(u"SendUnansweredError"_s, u"The answer did not name the message"_s));
                // Reset after the rejection, so a later whenAccepted gets a new Deferred that the
                // next attempt can resolve.
                item->accepted.reset();
            }
            unanswered = true;
        }
    }
    changed(conversationId);
    if (unanswered)
        scheduleResend();
}

// Starts the wait before the next resendWaiting. Failures that come while the timer runs share it
// and do not lengthen the delay.
void MessageSender::scheduleResend() {
    if (resendTimer_->isActive())
        return;
    static constexpr qint64 kBackOffMs[] = {1000, 2000, 4000, 8000, 16000, 30000};
    // The index stops at the last entry: the first wait is 1000 ms, the fifth 16000 ms, the sixth
    // and later ones 30000 ms, until settle or setAccount sets the count back to zero.
    const qsizetype step = std::min<qsizetype>(resendAttempts_, std::size(kBackOffMs) - 1);
    ++resendAttempts_;
    resendTimer_->start(kBackOffMs[step]);
}

// Closes a request that ended in an error. Hooks are called once per request, however many items
// it held; the flags and the row text are then set on each item that is still listed.
void MessageSender::fail(const QString &conversationId, const QStringList &sent, const std::exception_ptr &error) {
    const SendFailure failure = classifySendFailure(error, deps_.market);
    // A passing failure shows on its rows only: a toast for each while the
    // line is down would bury the screen.
    if (!failure.toastKey.isEmpty() && deps_.toast)
        deps_.toast(failure.toastKey);
    if (failure.refreshIslands && deps_.refreshIslands)
        deps_.refreshIslands();
    if (failure.endpointRejected)
        deps_.context->endpointRejected();
    for (const QString &id : sent) {
        Item *item = find(conversationId, id);
        if (!item)
            continue;
        item->inFlight = false;
        item->send.state = PendingSendState::Failed;
        item->send.retryable = failure.retryable;
        // A failure that needs consent does not repeat by itself, even if its kind would pass. The
        // same condition guards scheduleResend below, so the timer is started only for items it
        // can pick up.
        item->send.resendable = failure.resendable && !failure.consentRequired;
        item->send.failureKey = failure.rowKey;
        // Refused by the service: the next try uploads the kept file again.
        if (failure.referenceRefused && item->send.media)
            item->send.payload = {};
        store_.save(item->send);
        if (item->accepted) {
            item->accepted->reject(error);
            item->accepted.reset();
        }
    }
    changed(conversationId);
    if (failure.resendable && !failure.consentRequired)
        scheduleResend();
}

// The one way out of a list for a single item: it also deletes the stored record and the kept
// file, and signals the change. A message id resolves the waiting Deferred; an empty one leaves it
// alone, as the callers that pass it have already rejected it.
void MessageSender::removeItem(const QString &conversationId, const QString &clientMessageId,
                               const QString &messageId) {
    const auto found = conversations_.find(conversationId);
    if (found == conversations_.end())
        return;
    QList<Item> &items = found->second.items;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].send.clientMessageId != clientMessageId)
            continue;
        if (items[i].accepted && !messageId.isEmpty())
            items[i].accepted->resolve(messageId);
        // Read before removeAt destroys the item.
        const bool withFile = items[i].send.media.has_value();
        items.removeAt(i);
        store_.remove(clientMessageId);
        if (withFile && deps_.keptMedia)
            deps_.keptMedia->remove(store_.account(), clientMessageId);
        changed(conversationId);
        return;
    }
}

// Settles items whose record arrives by another path, perhaps before the answer to their own
// request. When that answer comes later, settle finds no item left and removes nothing. Only
// records of this user's participant count, as a client message id from another sender must not
// close an item here.
void MessageSender::recordsArrived(const QString &conversationId, const QList<ImMessage> &records) {
    const std::optional<QString> mine = deps_.context->knownParticipant(conversationId);
    if (!mine)
        return; // whose record it is cannot be told yet
    for (const ImMessage &record : records) {
        if (!record.clientMessageId || record.senderParticipantId != *mine)
            continue;
        if (find(conversationId, *record.clientMessageId))
            removeItem(conversationId, *record.clientMessageId, record.messageId);
    }
}

// Resolves with the service's message id, or throws when the attempt fails or the item is
// discarded, cancelled or cleared by an account change. A failed attempt ends the wait even if the
// item leaves again later, so a caller has to ask anew.
QCoro::Task<QString> MessageSender::whenAccepted(QString clientMessageId) {
    Item *item = findAnywhere(clientMessageId);
    if (!item)
        throw Error(u"SendUnknownError"_s, u"No such pending message"_s);
    if (!item->accepted)
        item->accepted.emplace();
    // A local copy is awaited, because the item and the Deferred inside it may be erased before
    // the answer comes.
    const Deferred<QString> accepted = *item->accepted;
    co_return co_await accepted;
}

QList<PendingMessage> MessageSender::pending(const QString &conversationId) const {
    QList<PendingMessage> out;
    const auto found = conversations_.find(conversationId);
    if (found == conversations_.end())
        return out;
    // Empty while the participant is not known yet; the rows are listed all the same.
    const QString mine = deps_.context->knownParticipant(conversationId).value_or(QString());
    for (const Item &item : found->second.items) {
        out << pendingMessageOf(item.send, mine);
        // The progress lives on the item and not in its PendingSend, so it is added separately and
        // is not part of what the store saves.
        out.last().uploadProgress = item.uploadProgress;
    }
    return out;
}

} // namespace plix
