/*
 * Builds the rows of one conversation, newest at row 0, and tells the view only what changed.
 * rebuild() walks the records oldest first, reuses rows from the last build (built_) or by message
 * id (composed_), places time labels and the unread divider between them, adds pending sends and
 * turns the result into model signals. A row can start as a head with key, sender and time;
 * completed() fills its body when data() first reads it. These containers share row objects with
 * rows_, so placement and card changes go into a copy. Changed names, texts or reactions require
 * clearing both caches first.
 */
#include "app/features/chat/timeline_model.h"

#include "core/chat/conversation_store.h"
#include "core/chat/pending_messages.h"
#include "core/inbox/inbox_rules.h"
#include "core/messages/markdown_text.h"
#include "core/messages/message_readers.h"
#include "core/messages/payload_readers.h"
#include "core/messages/time_labels.h"
#include "core/text/bidi_isolate.h"
#include "core/text/trim.h"

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

QString imageState(const ImImage &image) {
    // A record that gives no state counts as ready, whether or not it has a URL.
    if (!image.state)
        return u"ready"_s;
    switch (*image.state) {
    case ImageState::Ready:
        // Ready without a URL reads as pending, as there is nothing to load yet.
        return image.hasUrl() ? u"ready"_s : u"pending"_s;
    case ImageState::Pending:
    case ImageState::UnavailableRetrying:
        return u"pending"_s;
    case ImageState::Unavailable:
        return u"unavailable"_s;
    }
    return u"unavailable"_s;
}

QString quoteState(QuoteState state) {
    switch (state) {
    case QuoteState::Available:
        return u"available"_s;
    case QuoteState::Recalled:
        return u"recalled"_s;
    case QuoteState::Unavailable:
        break;
    }
    return u"unavailable"_s;
}

// Whether the view need not be told of `next` replacing `shown`, by key:
// only their contents may have changed. A row still waiting for its texts
// gets the same ones from the same record in the same language, and one
// never asked for was seen by no one.
bool sameRow(const TimelineRow &shown, const TimelineRow &next) {
    // When `shown` is complete and `next` is still a head, there are no new texts to compare. The
    // generation stands in for them: refreshTexts raises it, so a language change is told to the
    // view although the new texts are not made yet.
    return shown.key == next.key && shown.source.sharesWith(next.source) && shown.showSender == next.showSender
        && shown.highlighted == next.highlighted && shown.sendState == next.sendState
        && shown.uploadProgress == next.uploadProgress
        && (!shown.complete || (next.complete ? shown.text == next.text && shown.timeText == next.timeText
                                                    && shown.kind == next.kind && shown.reactions == next.reactions
                                                    && shown.card == next.card
                                              : shown.generation == next.generation));
}

// A record whose display payload carries a card (also a hidden one, which
// the card's side decides about).
bool carriesCard(const ImMessage &record) {
    return record.displayPayload && !record.isTerminal()
        && record.displayPayload->value(u"attachedCard"_s).isObject();
}

} // namespace

TimelineModel::TimelineModel(QString conversationId, ConversationStore &store, Texts texts,
                             PendingMessagesSource *pending, std::function<const MessageList *()> source,
                             Decorations decorations, QObject *parent)
    : QAbstractListModel(parent), conversationId_(std::move(conversationId)), store_(store),
      texts_(std::move(texts)), pending_(pending), source_(std::move(source)),
      decorations_(std::move(decorations)) {
    // With source_ set the rows come from its list, so a store change alone does not rebuild them.
    connect(&store_, &ConversationStore::changed, this, [this](const QString &id) {
        if (id == conversationId_ && !source_)
            rebuild();
    });
    connect(&store_, &ConversationStore::participantsChanged, this, [this](const QString &id) {
        if (id != conversationId_)
            return;
        // Sender names and roles are written into the rows, so cached rows would keep the old ones
        // through the rebuild.
        composed_.clear();
        built_.clear();
        rebuild();
    });
    if (pending_) {
        connect(pending_, &PendingMessagesSource::pendingChanged, this, [this](const QString &id) {
            if (id == conversationId_)
                rebuild();
        });
    }
    rebuild();
}

int TimelineModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QHash<int, QByteArray> TimelineModel::roleNames() const {
    return messageRowRoleNames();
}

QVariant TimelineModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= rows_.size())
        return {};
    // Reading any role, even one the head already has, fills the row's body first.
    const TimelineRow &r = completed(size_t(index.row()));
    switch (role) {
    case MessageIdRole: return r.messageId;
    case ClientMessageIdRole: return r.clientMessageId;
    case KindRole: return r.kind;
    case TextRole: return r.text;
    case SenderNameRole: return r.senderName;
    case SenderAvatarRole: return r.senderAvatar;
    case SenderRoleRole: return r.senderRole;
    case MineRole: return r.mine;
    case ShowSenderRole: return r.showSender;
    case TimeTextRole: return r.timeText;
    case SentAtRole: return r.sentAt;
    case MediaRole: return r.media;
    case CardRole: return r.card;
    case ReactionsRole: return r.reactions;
    case QuoteRole: return r.quote;
    case SendStateRole: return r.sendState;
    case UploadProgressRole: return r.uploadProgress;
    case RetryableRole: return r.retryable;
    case HighlightedRole: return r.highlighted;
    case EditedRole: return r.edited;
    default: return {};
    }
}

// Time labels and dividers carry the message id of the row they belong to, so they are passed over
// by kind. A row whose body is not made yet has an empty kind and is still found. Gives -1 when no
// row matches.
int TimelineModel::rowOfMessage(const QString &messageId) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const TimelineRow &r = *rows_[i];
        if (r.messageId == messageId && r.kind != u"timeLabel"_s && r.kind != u"divider"_s)
            return int(i);
    }
    return -1;
}

int TimelineModel::rowOfSeq(qint64 seq) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const TimelineRow &r = *rows_[i];
        // Pending sends have an empty message id and are left out, whatever sequence number their
        // echo carries.
        if (r.kind != u"timeLabel"_s && r.kind != u"divider"_s && r.source->conversationSeq == seq
            && !r.messageId.isEmpty())
            return int(i);
    }
    return -1;
}

void TimelineModel::setHighlighted(const QString &messageId) {
    if (highlighted_ == messageId)
        return;
    highlighted_ = messageId;
    rebuild();
}

void TimelineModel::setUnreadDivider(std::optional<qint64> seq) {
    if (unreadDividerSeq_ == seq)
        return;
    unreadDividerSeq_ = seq;
    rebuild();
}

void TimelineModel::refreshTexts(Texts texts) {
    texts_ = std::move(texts);
    // The formatter was made from the old locale and the old "now"; timeTextOf makes a new one on
    // its next call.
    formatter_.reset();
    // Has to rise before the rebuild, because new heads are stamped with it and sameRow compares
    // the stamps.
    ++generation_;
    recomposeAll();
}

void TimelineModel::refreshReactions() {
    recomposeAll();
}

void TimelineModel::recomposeAll() {
    // Both caches go, since a row found in either is reused with its old texts and reactions.
    composed_.clear();
    built_.clear();
    rebuild();
}

// Asks the card decoration again for the given messages and replaces only the rows whose card or
// kind comes out different, without a rebuild.
void TimelineModel::refreshCards(const QStringList &messageIds) {
    if (!decorations_.card)
        return;
    const QSet<QString> ids(messageIds.begin(), messageIds.end());
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (!ids.contains(rows_[i]->messageId))
            continue;
        // A head has no bodyKind and no card yet, so it is completed before either is looked at.
        completed(i);
        const RowPtr old = rows_[i];
        // fillBody returns early for recalled and system rows, and labels and dividers are built
        // without a bodyKind, so an empty one means there is no body a card could replace.
        if (old->bodyKind.isEmpty() || !old->sendState.isEmpty())
            continue;
        auto next = std::make_shared<TimelineRow>(*old);
        fillCard(*next, old->source);
        if (next->card == old->card && next->kind == old->kind)
            continue;
        // Every place that keeps the old row takes the new one, so the next
        // build reuses it rather than the stale tree.
        for (Built &b : built_) {
            if (b.row == old)
                b.row = next;
        }
        // The composed row may be another object than the one shown, as place() copies a row to
        // set showSender or highlighted. It gets its own copy with only the card and kind changed,
        // which keeps its own placement flags.
        if (auto known = composed_.find(old->messageId); known != composed_.end()) {
            auto composed = std::make_shared<TimelineRow>(**known);
            composed->card = next->card;
            composed->kind = next->kind;
            *known = std::move(composed);
        }
        const bool kindChanged = next->kind != old->kind;
        rows_[i] = std::move(next);
        QList<int> roles{CardRole};
        if (kindChanged)
            roles << KindRole;
        emit dataChanged(index(int(i)), index(int(i)), roles);
    }
}

// An invalid value from the decoration means no card, and the row goes back to the kind of its own
// body. Needs decorations_.card to be set and bodyKind to be filled in already.
void TimelineModel::fillCard(TimelineRow &row, const SharedMessage &record) const {
    row.card = decorations_.card(*record);
    row.kind = row.card.isValid() ? u"card"_s : row.bodyKind;
}

TimelineModel::~TimelineModel() = default;

// The key comes from the row the label stands above, so the label keeps its identity across builds
// as long as that row does. The source is set because sameRow compares it.
TimelineModel::RowPtr TimelineModel::timeLabelFor(const TimelineRow &row) const {
    auto label = std::make_shared<TimelineRow>();
    label->key = u"time:"_s + row.key;
    label->kind = u"timeLabel"_s;
    label->source = row.source;
    label->messageId = row.messageId;
    label->sentAt = row.sentAt;
    label->text = timeTextOf(row.sentAt);
    return label;
}

// senders_ is emptied at the start of each rebuild, so a participant is looked up once per build
// however many messages they sent.
void TimelineModel::fillSender(TimelineRow &row, const QString &participantId) const {
    auto sender = senders_.constFind(participantId);
    if (sender == senders_.constEnd())
        sender = senders_.insert(participantId, resolveSender(participantId));
    row.senderParticipantId = participantId;
    row.mine = sender->mine;
    row.senderRole = sender->role;
    row.senderName = sender->name;
    row.senderAvatar = sender->avatar;
}

// Works out role and name from the participant list. Without a list the sender is an unnamed
// member; with one, a sender missing from it gets the generic member name, unless it is the user.
// An empty id never counts as the user's own.
TimelineModel::Sender TimelineModel::resolveSender(const QString &participantId) const {
    Sender sender;
    const auto *people = store_.participants(conversationId_);
    sender.mine = people && !participantId.isEmpty() && participantId == people->myParticipantId;
    sender.role = sender.mine ? u"me"_s : u"member"_s;
    if (!people)
        return sender;
    for (const ImParticipantItem &p : people->items) {
        if (p.participantId != participantId)
            continue;
        // The participant type overrides "me" and "member", while `mine` stays as it was.
        if (p.participantType == u"AI_AGENT"_s)
            sender.role = u"agent"_s;
        else if (p.participantType == u"SYSTEM"_s)
            sender.role = u"system"_s;
        if (sender.role == u"system"_s)
            sender.name = texts_.translate(u"chat.systemName");
        else
            sender.name = isolateBidi(p.displayName.value_or(p.personNo.value_or(texts_.translate(u"chat.memberName"))));
        sender.avatar = p.avatar.value_or(QString());
        return sender;
    }
    if (!sender.mine)
        sender.name = texts_.translate(u"chat.memberName");
    return sender;
}

TimelineRow TimelineModel::composeRecord(const SharedMessage &shared) const {
    TimelineRow row;
    fillHead(row, shared);
    fillBody(row);
    return row;
}

// Fills what rebuild() needs to key, place and compare a row. kind, text and timeText stay empty
// until fillBody runs.
void TimelineModel::fillHead(TimelineRow &row, const SharedMessage &shared) const {
    const ImMessage &record = *shared;
    // An own send keeps its key from the echo to the service's record, so
    // its row changes in place rather than going and coming back.
    row.key = record.clientMessageId && !record.clientMessageId->isEmpty() ? u"send:"_s + *record.clientMessageId
                                                                           : record.messageId;
    row.source = shared;
    row.messageId = record.messageId;
    row.clientMessageId = record.clientMessageId.value_or(QString());
    row.sentAt = double(timestampMs(record.serverReceivedAt));
    row.edited = record.displayStatus == DisplayStatus::Edited;
    fillSender(row, record.senderParticipantId.value_or(QString()));
    row.complete = false;
    row.generation = generation_;
}

// Tells whether a row may stay a head until it is drawn. Agent rows need their text at once for
// the "[skip]" test, and system and recalled rows their kind, which place() uses to break sender
// runs. Reactions and cards can change without a new generation, so those rows must be complete
// for sameRow to compare them.
bool TimelineModel::canWait(const TimelineRow &head) const {
    const ImMessage &record = *head.source;
    return head.senderRole != u"agent"_s && head.senderRole != u"system"_s
        && record.displayStatus != DisplayStatus::Recalled && (!record.reactions || record.reactions->isEmpty())
        && !(decorations_.card && carriesCard(record));
}

// The formatter keeps the "now" of its first use until refreshTexts drops it. A time of zero or
// less gives no text.
QString TimelineModel::timeTextOf(double sentAt) const {
    if (!formatter_)
        formatter_ = std::make_unique<MessageTimeFormatter>(texts_.nowMs(), texts_.locale);
    return sentAt > 0 ? formatter_->format(qint64(sentAt)) : QString();
}

// Emits no dataChanged: data() completes each row it reads, so the view cannot have seen an
// incomplete one. The cast is allowed because the rows are created as non-const TimelineRow
// objects.
const TimelineRow &TimelineModel::completed(size_t i) const {
    const TimelineRow &row = *rows_[i];
    // Every holder of the row (the build, the composed cache) shares the
    // object, so it is completed once for all of them.
    if (!row.complete)
        fillBody(const_cast<TimelineRow &>(row));
    return row;
}

// Needs fillHead to have run, as it reads the row's source, time, sender role and name.
void TimelineModel::fillBody(TimelineRow &row) const {
    const SharedMessage &shared = row.source;
    const ImMessage &record = *shared;
    // Set ahead of the early returns, so recalled and system rows count as complete too.
    row.complete = true;
    row.timeText = timeTextOf(row.sentAt);

    if (record.displayStatus == DisplayStatus::Recalled) {
        row.kind = u"recalled"_s;
        row.text = row.mine ? texts_.translate(u"chat.youUnsent")
                            : texts_.translate(u"chat.theyUnsent").replace(u"{name}"_s, row.senderName);
        // Leaving here keeps reactions, card and quote off a recalled row.
        return;
    }
    if (row.senderRole == u"system"_s) {
        row.kind = u"system"_s;
        row.text = messageText(record);
        return;
    }
    const QString &type = record.messageType;
    if (type == u"TEXT"_s || type == u"VOICE2TEXT"_s) {
        const QString text = messageText(record);
        if (isMarkdownMessage(record)) {
            row.kind = u"markdown"_s;
            row.text = renderMarkdownHtml(text);
        } else {
            row.kind = u"text"_s;
            row.text = text;
        }
    } else if (type == u"IMAGE"_s) {
        row.kind = u"image"_s;
        // A payload that cannot be read leaves media empty and the kind in place; the other media
        // types do the same.
        if (const auto image = messageImage(record)) {
            // Each media type fills the same seven keys, with 0 or an empty string where it has
            // nothing to give, so a reader need not test the type first. Stickers add "random".
            row.media = {{u"url"_s, image->url.value_or(QString())},
                         {u"thumbnailUrl"_s, QString()},
                         {u"width"_s, image->width.value_or(0)},
                         {u"height"_s, image->height.value_or(0)},
                         {u"durationMs"_s, 0},
                         {u"state"_s, imageState(*image)},
                         {u"transcript"_s, QString()}};
        }
    } else if (type == u"VIDEO"_s) {
        row.kind = u"video"_s;
        if (const auto video = messageVideo(record)) {
            row.media = {{u"url"_s, video->url},
                         {u"thumbnailUrl"_s, video->thumbnailUrl.value_or(QString())},
                         {u"width"_s, video->width.value_or(0)},
                         {u"height"_s, video->height.value_or(0)},
                         {u"durationMs"_s, video->durationMs.value_or(0)},
                         {u"state"_s, u"ready"_s},
                         {u"transcript"_s, QString()}};
        }
    } else if (type == u"VOICE"_s) {
        row.kind = u"voice"_s;
        if (const auto voice = messageVoice(record)) {
            row.media = {{u"url"_s, voice->url},
                         {u"thumbnailUrl"_s, QString()},
                         {u"width"_s, 0},
                         {u"height"_s, 0},
                         {u"durationMs"_s, voice->durationMs.value_or(0)},
                         {u"state"_s, u"ready"_s},
                         {u"transcript"_s, voice->transcript.value_or(QString())}};
        }
    } else if (type == u"STICKER"_s) {
        row.kind = u"sticker"_s;
        if (const auto sticker = messageSticker(record)) {
            row.media = {{u"url"_s, sticker->url},
                         {u"thumbnailUrl"_s, sticker->stillUrl.value_or(QString())},
                         {u"width"_s, 0},
                         {u"height"_s, 0},
                         {u"durationMs"_s, double(sticker->durationMs.value_or(0))},
                         {u"state"_s, u"ready"_s},
                         {u"transcript"_s, QString()},
                         {u"random"_s, sticker->source == u"RANDOM"_s}};
        }
    } else if (type == u"CARD"_s) {
        row.kind = u"card"_s;
        const QString text = messageText(record);
        // Text for a card message that may have no card to draw. Its bodyKind is "card" as well,
        // so the kind stays "card" even if fillCard gets an invalid value.
        row.text = text.isEmpty() ? texts_.translate(u"conversations.previewCard") : text;
    } else {
        row.kind = u"unsupported"_s;
        row.text = texts_.translate(u"chat.unsupported");
    }
    if (record.reactions && decorations_.reactions) {
        const auto *people = store_.participants(conversationId_);
        row.reactions = decorations_.reactions(*record.reactions, people ? people->myParticipantId : QString());
    } else if (record.reactions) {
        const auto *people = store_.participants(conversationId_);
        const QString me = people ? people->myParticipantId : QString();
        for (const ImReaction &reaction : *record.reactions) {
            bool mine = false;
            // `me` is empty while the participants are unknown, and an empty participant id must
            // not match it.
            for (const ImReactionParticipant &p : reaction.participants)
                mine = mine || (!me.isEmpty() && p.participantId == me);
            row.reactions.append(QVariantMap{{u"type"_s, reaction.reactionTypeId},
                                             {u"emoji"_s, reaction.emoji.value_or(QString())},
                                             {u"count"_s, reaction.count},
                                             {u"mine"_s, mine}});
        }
    }
    // Saved before fillCard can overwrite kind, since that is what fillCard and refreshCards fall
    // back to.
    row.bodyKind = row.kind;
    if (decorations_.card && carriesCard(record)) {
        const auto read = cardsRead_.constFind(record.messageId);
        // Cards are requested once for each record object; a replaced record no longer shares with
        // the noted one and is requested again. The note is made before the call, so coming back
        // here for the same record during it does not ask twice. The card known now is used below,
        // and a later answer can come in through refreshCards.
        if (decorations_.readCards && (read == cardsRead_.constEnd() || !read->sharesWith(shared))) {
            cardsRead_.insert(record.messageId, shared);
            decorations_.readCards(conversationId_, {record});
        }
        fillCard(row, shared);
    }
    if (record.quotedMessage) {
        const ImQuotedMessage &quote = *record.quotedMessage;
        row.quote = QVariantMap{{u"senderName"_s, isolateBidi(quote.senderDisplayName.value_or(QString()))},
                                {u"text"_s, resolveQuotePreview(quote, texts_.translate)},
                                {u"state"_s, quoteState(quote.quoteState)}};
    }
}

// Composes the local echo like a received record, then overwrites what differs for a send on its
// way. The key has the form fillHead gives the accepted record: client id "c1" is "send:c1" in
// both, so the row changes in place when the record arrives.
TimelineRow TimelineModel::composePending(const PendingMessage &pending) const {
    TimelineRow row = composeRecord(SharedMessage(pending.echo));
    row.key = u"send:"_s + pending.clientMessageId;
    // Without a message id, rowOfMessage, rowOfSeq and the unread divider do not take the echo for
    // a stored message.
    row.messageId.clear();
    row.clientMessageId = pending.clientMessageId;
    // Set by hand because the participant list may not be known yet, and the echo would then count
    // as someone else's.
    row.mine = true;
    row.senderRole = u"me"_s;
    row.uploadProgress = pending.uploadProgress;
    row.retryable = pending.retryable;
    switch (pending.state) {
    case PendingSendState::Sending:
        row.sendState = u"sending"_s;
        break;
    case PendingSendState::Uploading:
        row.sendState = u"uploading"_s;
        break;
    case PendingSendState::Failed:
        row.sendState = u"failed"_s;
        break;
    }
    return row;
}

// Remakes the rows from the current records and pending sends. It first collects them oldest first
// in `chronological`, reusing what it can. If records were only appended, the new rows are
// inserted at the front and it stops. Otherwise it reverses the list, finds the common start and
// end with rows_, and signals the removed, inserted and changed rows.
void TimelineModel::rebuild() {
    const MessageList *list = source_ ? source_() : store_.shownMessages(conversationId_);
    const auto *entry = store_.entry(conversationId_);
    // built_ is matched by position and record address, which mean nothing in a different list.
    if (list != builtFrom_) {
        built_.clear();
        builtFrom_ = list;
    }
    const qsizetype count = list ? list->size() : 0;
    if (composed_.isEmpty())
        composed_.reserve(count);
    senders_.clear();
    // One slot for each record, including those that give no row, so slot and record positions
    // stay aligned.
    std::vector<Built> built(static_cast<size_t>(count));
    std::vector<RowPtr> chronological;
    chronological.reserve(size_t(count) + 8);
    QSet<QString> acceptedClientIds;
    std::optional<qint64> previousMs;
    QString previousSender;
    // Places a row after the one before it: the divider and time label above
    // it, and whether it opens a run of its sender.
    const auto place = [&](RowPtr row, RowPtr *label) {
        const qint64 at = qint64(row->sentAt);
        // Pushed before the time label and the row, so on screen the order is divider, label,
        // message.
        if (unreadDividerSeq_ && !row->messageId.isEmpty() && row->source->conversationSeq == *unreadDividerSeq_) {
            auto divider = std::make_shared<TimelineRow>();
            divider->key = u"div:"_s + row->key;
            divider->kind = u"divider"_s;
            divider->source = row->source;
            divider->messageId = row->messageId;
            divider->text = texts_.translate(u"chat.newMessages");
            chronological.push_back(std::move(divider));
        }
        if (at > 0 && shouldShowTimeDivider(previousMs, at)) {
            // The old label object is kept when it still belongs to this row, so the comparison at
            // the end finds the same pointer and signals nothing.
            if (!*label || (*label)->key != u"time:"_s + row->key)
                *label = timeLabelFor(*row);
            chronological.push_back(*label);
            // After a time label the sender is shown again, even if the same person goes on.
            previousSender.clear();
        } else {
            label->reset();
        }
        // A row without a time leaves the previous one standing, so the next gap is measured from
        // the last dated row.
        if (at > 0)
            previousMs = at;
        const bool message = row->kind != u"system"_s && row->kind != u"recalled"_s;
        // Three messages from peers A, A, B give true, false, true. A system or recalled row
        // clears previousSender, so the message after it opens a new run.
        const bool showSender = message && !row->mine && row->senderParticipantId != previousSender;
        const bool highlighted = !highlighted_.isEmpty() && row->messageId == highlighted_;
        previousSender = message ? row->senderParticipantId : QString();
        // The row object may be on screen already through rows_. Changing it in place would make
        // old and new equal, and sameRow could not see the difference, so the flags go into a
        // copy.
        if (row->showSender != showSender || row->highlighted != highlighted) {
            auto placed = std::make_shared<TimelineRow>(*row);
            placed->showSender = showSender;
            placed->highlighted = highlighted;
            row = std::move(placed);
        }
        chronological.push_back(row);
        return row;
    };
    // New records after unchanged ones (a message arriving): only they are
    // composed and placed, and they go in at row 0.
    qsizetype from = 0;
    // Asks for the same records at the same addresses with more after them, and for no pending
    // sends before or now: those sit below the records at row 0, where the new rows have to go.
    const bool appendOnly = list && !built_.empty() && size_t(count) > built_.size() && pendingShown_ == 0
        && (!pending_ || source_ || pending_->pending(conversationId_).isEmpty()) && [&] {
               for (size_t i = 0; i < built_.size(); ++i) {
                   if (&list->at(qsizetype(i)) != built_[i].record)
                       return false;
               }
               return true;
           }();
    if (appendOnly) {
        from = qsizetype(built_.size());
        // The old slots move over unchanged, and time and sender go on from where the last build
        // stopped, so labels and sender runs come out as in a full build.
        std::move(built_.begin(), built_.end(), built.begin());
        previousMs = lastMs_;
        previousSender = lastSender_;
    }
    for (qsizetype i = from; i < count; ++i) {
        const ImMessage &record = list->at(i);
        Built &slot = built[size_t(i)];
        slot.record = &record;
        // Collected before the checks below, so a record that is hidden or deleted still keeps its
        // pending copy from showing.
        if (record.clientMessageId)
            acceptedClientIds.insert(*record.clientMessageId);
        // These are not marked as skipped, so a full build tests them again and sees a changed
        // hiddenIds or status.
        if (record.isType(u"SYSTEM_EVENT") || (entry && !entry->hiddenIds.isEmpty() && entry->hiddenIds.contains(record.messageId))
            || record.displayStatus == DisplayStatus::Deleted || record.displayStatus == DisplayStatus::Redacted)
            continue;
        const Built *before = size_t(i) < built_.size() && built_[size_t(i)].record == &record ? &built_[size_t(i)]
                                                                                              : nullptr;
        RowPtr row;
        // Reuse goes from cheapest to dearest: the same record at the same position, then the same
        // shared record by message id, then a new row. Loading 20 older messages moves record 0 to
        // position 20, where built_ no longer matches but composed_ does.
        if (before && before->row) {
            row = before->row;
            slot.label = before->label;
        } else if (before && before->skipped) {
            slot.skipped = true;
            continue;
        } else {
            const SharedMessage &shared = list->sharedAt(i);
            const auto known = composed_.constFind(record.messageId);
            if (known != composed_.constEnd() && (*known)->source.sharesWith(shared)) {
                row = *known;
            } else {
                // Most rows of a long conversation are never drawn: their
                // texts are made when the view first asks for them.
                auto head = std::make_shared<TimelineRow>();
                fillHead(*head, shared);
                if (!canWait(*head))
                    fillBody(*head);
                row = std::move(head);
            }
            // Stored before placement, so the cached row does not depend on its neighbours in this
            // build.
            composed_.insert(record.messageId, row);
            // An agent that chose not to answer leaves nothing to show.
            if (row->senderRole == u"agent"_s && row->kind == u"text"_s && trim(row->text) == u"[skip]"_s) {
                slot.skipped = true;
                continue;
            }
        }
        // Reused rows are placed again too, since a neighbour may have come or gone. The slot
        // keeps the returned row, which can be a copy.
        slot.row = place(std::move(row), &slot.label);
    }
    // Taken before the pending sends go through place(), which moves both on, so they describe the
    // records alone.
    lastMs_ = previousMs;
    lastSender_ = previousSender;
    const size_t recordRows = chronological.size();
    if (pending_ && !source_ && !(entry && entry->cache.detached)) {
        for (const PendingMessage &p : pending_->pending(conversationId_)) {
            // The record and its pending entry can exist at the same time; showing both would give
            // two rows with one key.
            if (acceptedClientIds.contains(p.clientMessageId))
                continue;
            RowPtr label;
            place(std::make_shared<TimelineRow>(composePending(p)), &label);
        }
    }
    pendingShown_ = int(chronological.size() - recordRows);
    built_ = std::move(built);
    if (appendOnly) {
        const int added = int(chronological.size());
        // Can be zero when the new records were all skipped; an insert signal from 0 to -1 would
        // be invalid.
        if (added > 0) {
            beginInsertRows({}, 0, added - 1);
            rows_.insert(rows_.begin(), std::make_move_iterator(chronological.rbegin()),
                         std::make_move_iterator(chronological.rend()));
            endInsertRows();
        }
        return;
    }
    // Drops rows of messages no longer listed once the cache is well over the list: with 100
    // records, above 264 entries. The unplaced composed row is preferred to the placed one.
    if (composed_.size() > 2 * count + 64) {
        QHash<QString, RowPtr> kept;
        for (const Built &b : built_) {
            if (b.row)
                kept.insert(b.row->messageId, composed_.value(b.row->messageId, b.row));
        }
        composed_ = std::move(kept);
    }

    // Newest first; then only the part that differs is replaced.
    std::vector<RowPtr> next(std::make_move_iterator(chronological.rbegin()),
                             std::make_move_iterator(chronological.rend()));
    // An equal key means the same row, perhaps with new content; sameRow decides whether the view
    // must hear of it.
    const auto same = [](const RowPtr &a, const RowPtr &b) { return a == b || a->key == b->key; };
    const size_t oldSize = rows_.size();
    const size_t newSize = next.size();
    // Old rows 5 4 3 2 and new rows 5 4 9 3 2 give a prefix of 2 and a suffix of 2, which leaves
    // one insert at row 2. The suffix stops short of the prefix, so no row is counted twice.
    size_t prefix = 0;
    while (prefix < oldSize && prefix < newSize && same(rows_[prefix], next[prefix]))
        ++prefix;
    size_t suffix = 0;
    while (suffix < oldSize - prefix && suffix < newSize - prefix
           && same(rows_[oldSize - 1 - suffix], next[newSize - 1 - suffix]))
        ++suffix;
    // Compared while rows_ still holds the old rows, but noted by new position, because the
    // signals go out after the removal and insertion.
    QList<int> changed;
    for (size_t i = 0; i < prefix; ++i) {
        if (rows_[i] != next[i] && !sameRow(*rows_[i], *next[i]))
            changed << int(i);
    }
    for (size_t i = 0; i < suffix; ++i) {
        const RowPtr &a = rows_[oldSize - 1 - i];
        const RowPtr &b = next[newSize - 1 - i];
        if (a != b && !sameRow(*a, *b))
            changed << int(newSize - 1 - i);
    }
    const size_t oldMiddle = oldSize - prefix - suffix;
    const size_t newMiddle = newSize - prefix - suffix;
    if (oldMiddle > 0) {
        // Removal goes first and insertion starts at the same row, so `prefix` is right for both.
        beginRemoveRows({}, int(prefix), int(prefix + oldMiddle - 1));
        rows_.erase(rows_.begin() + qsizetype(prefix), rows_.begin() + qsizetype(prefix + oldMiddle));
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, int(prefix), int(prefix + newMiddle - 1));
        rows_.insert(rows_.begin() + qsizetype(prefix), next.begin() + qsizetype(prefix),
                     next.begin() + qsizetype(prefix + newMiddle));
        endInsertRows();
    }
    // Rows kept in place take their new copies, so data() shows them.
    for (size_t i = 0; i < prefix; ++i) {
        // Replaced even where sameRow found no difference: built_ holds the new objects, and
        // refreshCards finds its slot by comparing pointers with rows_.
        if (rows_[i] != next[i])
            rows_[i] = std::move(next[i]);
    }
    for (size_t i = 0; i < suffix; ++i) {
        if (rows_[newSize - 1 - i] != next[newSize - 1 - i])
            rows_[newSize - 1 - i] = std::move(next[newSize - 1 - i]);
    }
    // Sent last, so a view that reads back at once gets the new rows at their final positions.
    for (int i : std::as_const(changed))
        emit dataChanged(index(i), index(i));
}

} // namespace plix::app
