/*
 * Joins one conversation's ChatTimeline and its row model into what a chat screen shows and asks
 * for. State flows up from the timeline through changed, while paging, retries and jumps go down
 * to it. Jumps and the return to the latest messages end in the jumped signal, which carries the
 * row to show. Whether the screen is shown and its window active decides if the timeline may mark
 * messages read, and the rows reported by the list become the message ids given to the on-screen
 * hook.
 */
#include "app/features/chat/chat_view.h"

#include "app/features/chat/timeline_model.h"
#include "core/chat/chat_timeline.h"
#include "core/chat/conversation_store.h"
#include "core/chat/unread_anchor.h"
#include "core/messages/message_readers.h"
#include "core/messages/payload_readers.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

using namespace Qt::StringLiterals;

namespace plix::app {

ChatView::ChatView(QString conversationId, QString title, std::unique_ptr<ChatTimeline> timeline,
                   std::unique_ptr<TimelineModel> model, std::function<bool()> windowActive,
                   std::optional<Unread> unread, QObject *screen)
    : ScreenViewModel(screen), conversationId_(std::move(conversationId)), title_(std::move(title)),
      timeline_(std::move(timeline)),
      model_(std::move(model)), windowActive_(std::move(windowActive)), unread_(unread) {
    // Connected before start(), so a state change during it is not missed. The direct call below
    // covers a timeline that is Ready by then without having signalled.
    connect(timeline_.get(), &ChatTimeline::stateChanged, this, [this] {
        placeUnreadDivider();
        emit changed();
    });
    timeline_->start();
    placeUnreadDivider();
}

// Once, from the records shown when the conversation is first ready.
void ChatView::placeUnreadDivider() {
    // Once found, the first unread sequence is kept, so later state changes do not move the
    // divider. While none is found, each state change in the Ready phase tries again.
    if (!unread_ || firstUnreadSeq_ || timeline_->phase() != ChatPhase::Ready)
        return;
    const ConversationStore &store = timeline_->store();
    const MessageList *shown = store.shownMessages(conversationId_);
    const auto *people = store.participants(conversationId_);
    if (!shown)
        return;
    // Ids of the SYSTEM participants, passed on with the user's own id; both are empty when the
    // store has no participants for this conversation.
    QSet<QString> system;
    if (people) {
        for (const ImParticipantItem &p : people->items) {
            if (p.participantType == u"SYSTEM"_s)
                system.insert(p.participantId);
        }
    }
    firstUnreadSeq_ = resolveFirstUnreadSeq(*shown, unread_->count, unread_->newestSeq,
                                            people ? people->myParticipantId : QString(), system);
    if (firstUnreadSeq_)
        model_->setUnreadDivider(firstUnreadSeq_);
}

int ChatView::unreadJumpCount() const {
    // 0 means there is no jump to offer: no unread state was given, the jump was already used, or
    // the count does not call for one.
    return unread_ && !unreadJumpUsed_ && shouldShowUnreadJump(unread_->count) ? int(unread_->count) : 0;
}

void ChatView::jumpToFirstUnread() {
    // Never reset, so the offer is gone for the life of this view, whether or not the jump lands.
    unreadJumpUsed_ = true;
    emit changed();
    if (firstUnreadSeq_)
        jumpToSeq(*firstUnreadSeq_);
}

ChatView::~ChatView() {
    // The hook runs during destruction, so whatever it captures must still be alive then.
    if (onScreen_ && !onScreenIds_.isEmpty())
        onScreen_({});
}

void ChatView::setRowsOnScreen(int first, int last) {
    QStringList ids;
    const int count = model_->rowCount();
    // Puts the range in order and clamps it to the model: with 5 rows, first 7 and last 3 give
    // rows 3 and 4. A negative end or a hidden screen gives an empty list.
    const int from = std::max(0, std::min(first, last));
    const int to = std::min(count - 1, std::max(first, last));
    for (int i = from; shown_ && first >= 0 && last >= 0 && i <= to; ++i) {
        const TimelineRow &row = model_->row(i);
        if (!row.messageId.isEmpty() && !row.bodyKind.isEmpty() && row.sendState.isEmpty())
            ids << row.messageId;
    }
    if (ids == onScreenIds_)
        return;
    // Stored before the hook runs, so a call made from inside it compares with the new list.
    onScreenIds_ = ids;
    if (onScreen_)
        onScreen_(ids);
}

QVariantMap ChatView::menuFlags(const QString &messageId) const {
    const int at = model_->rowOfMessage(messageId);
    if (at < 0)
        return {};
    const TimelineRow &row = model_->row(at);
    // Only messages the service accepted can be acted on; lines are not messages.
    const bool accepted = row.sendState.isEmpty() && !row.bodyKind.isEmpty();
    const bool written = row.bodyKind == u"text"_s || row.bodyKind == u"markdown"_s;
    // The order of the tests matters: row.source is read only for an accepted text or Markdown
    // row.
    return {{u"canCopy"_s, accepted && written && !messageText(*row.source).isEmpty()},
            {u"canReact"_s, accepted},
            {u"canDelete"_s, accepted}};
}

bool ChatView::copyMessage(const QString &messageId) const {
    // An unknown message yields an empty map, which reads as false here, so the row lookup below
    // cannot get -1.
    if (!menuFlags(messageId).value(u"canCopy"_s).toBool())
        return false;
    const TimelineRow &row = model_->row(model_->rowOfMessage(messageId));
    QGuiApplication::clipboard()->setText(messageText(*row.source));
    return true;
}

void ChatView::markPlayOnce(const ImMessage &record) {
    // Only a sticker of this conversation whose source is RANDOM is marked; other records are
    // ignored.
    if (record.conversationId != conversationId_ || record.messageType != u"STICKER"_s)
        return;
    const std::optional<ImSticker> sticker = messageSticker(record);
    if (sticker && sticker->source == u"RANDOM"_s)
        playOnce_.mark(record.messageId);
}

bool ChatView::consumePlayOnce(const QString &messageId) { return playOnce_.consume(messageId); }

QObject *ChatView::model() const { return model_.get(); }

QString ChatView::phase() const {
    switch (timeline_->phase()) {
    case ChatPhase::Loading:
        return u"loading"_s;
    case ChatPhase::Ready:
        return u"ready"_s;
    case ChatPhase::Error:
        return u"error"_s;
    case ChatPhase::Terminal:
        return u"terminal"_s;
    }
    return u"error"_s;
}

bool ChatView::hasMoreOlder() const { return timeline_->hasMoreOlder(); }
bool ChatView::loadingOlder() const { return timeline_->loadingOlder(); }
bool ChatView::detached() const { return timeline_->isDetached(); }
bool ChatView::hasMoreNewer() const { return timeline_->hasMoreNewer(); }

void ChatView::setShown(bool shown) {
    if (shown_ == shown)
        return;
    shown_ = shown;
    // shown_ is already false, so this empties the on-screen list. Showing the screen again does
    // not refill it; the next setRowsOnScreen call does.
    if (!shown)
        setRowsOnScreen(-1, -1);
    updateReading();
    emit changed();
}

void ChatView::windowActivityChanged() { updateReading(); }

void ChatView::updateReading() {
    // Without a windowActive_ callback the window counts as active.
    timeline_->setReadingEnabled(shown_ && (!windowActive_ || windowActive_()));
}

void ChatView::loadOlder() {
    [[maybe_unused]] auto task = timeline_->loadOlder();
}

void ChatView::loadNewer() {
    [[maybe_unused]] auto task = timeline_->loadNewer();
}

void ChatView::returnToLatest() {
    // Cleared in both the view and the model before jumped is emitted, since jumped is also the
    // notify signal of highlightedMessageId.
    highlighted_.clear();
    model_->setHighlighted({});
    timeline_->returnToLatest();
    emit jumped(0);
}

void ChatView::retry() { timeline_->reload(); }

QVariantMap ChatView::retryMedia(const QString &messageId) {
    const bool requested = timeline_->retryMessageMedia(messageId);
    const auto *entry = timeline_->store().entry(conversationId_);
    const ImMessage *record = entry ? entry->cache.messages.find(messageId) : nullptr;
    // Read after the request, so it tells the state the request left behind. It is false when the
    // record is not in the store or has no image with a media id.
    const bool exhausted = record && record->payloadImage && record->payloadImage->mediaId
                           && timeline_->isMessageMediaRetryExhausted(*record->payloadImage->mediaId);
    return {{u"requested"_s, requested}, {u"exhausted"_s, exhausted}};
}

void ChatView::jumpToSeq(qint64 seq) { runJump(seq); }

QCoro::Task<> ChatView::runJump(qint64 seq) {
    // Held in the coroutine's own frame, so it can still be read if the view is destroyed during
    // the wait. It must be tested before any member is touched after co_await.
    const AbortSignal signal = lifetime();
    auto jump = timeline_->jumpToSeq(seq);
    const JumpResult result = co_await std::move(jump);
    if (signal.aborted() || !result.landingSeq)
        co_return;
    // The landing sequence may differ from the one asked for: if 120 lands on 118, the row of 118
    // is highlighted.
    const int row = model_->rowOfSeq(*result.landingSeq);
    if (row < 0)
        co_return;
    highlighted_ = model_->row(row).messageId;
    model_->setHighlighted(highlighted_);
    emit jumped(model_->rowOfSeq(*result.landingSeq));
}

} // namespace plix::app
