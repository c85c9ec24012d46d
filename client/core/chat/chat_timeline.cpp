/*
 * Keeps one conversation in the store up to date and turns the user's moves into fetches. start()
 * takes a warm entry straight to Ready and a sync, and otherwise fetches the newest page through
 * openCold() or coldPull(). From then on pushes, polls and resyncs go through sync_, whose run
 * callback is syncStep(). Messages live in the store, while this object holds the phase, the
 * timers and the in-flight flags. A denied read leads to verifyAccess(), the one way into
 * Terminal. Call start() first: it marks the conversation open, and the destructor gives that mark
 * back.
 */
#include "core/chat/chat_timeline.h"

#include "core/chat/conversation_store.h"
#include "core/chat/participant_refresh.h"
#include "core/chat/media_retry_budget.h"
#include "core/chat/timeline_service.h"
#include "core/env/api_response.h"
#include "core/messages/message_rules.h"
#include "core/realtime/forward_sync_machine.h"
#include "core/time/clock.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// 403 with code 403 or 43101: the user may no longer read the conversation.
bool isDenial(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiResponseError &e) {
        return e.httpStatus() == 403 && (e.code() == 403 || e.code() == 43101);
    } catch (...) {
        return false;
    }
}

// Takes the first record as the lowest, so the list must be in ascending sequence order; an empty
// list gives 0.
qint64 lowestSeq(const MessageList &list) {
    return list.isEmpty() ? 0 : list.at(0).conversationSeq;
}

} // namespace

// The timers are created from deps_.clock, which works because deps_ is declared before them and
// so is already filled; the deps parameter has been moved from by then.
ChatTimeline::ChatTimeline(QString conversationId, ChatTimelineDeps deps, QObject *parent)
    : QObject(parent), conversationId_(std::move(conversationId)), deps_(std::move(deps)),
      pollTimer_(deps_.clock->createTimer()), retryTimer_(deps_.clock->createTimer()),
      mediaTimer_(deps_.clock->createTimer()), settleTimer_(deps_.clock->createTimer()) {
    sync_ = createForwardSyncMachine({
        .run = [this](QString trigger, int) { return syncStep(std::move(trigger)); },
        .canAttempt = deps_.canAttemptSync ? deps_.canAttemptSync : std::function<bool()>([] { return true; }),
        .maxAttempts = deps_.maxSyncAttempts,
        .clock = deps_.clock,
    });
    pollTimer_->setSingleShot(false);
    connect(pollTimer_.get(), &Timer::timeout, this, [this] { poll(); });
    retryTimer_->setSingleShot(true);
    connect(retryTimer_.get(), &Timer::timeout, this, [this] { openCold(nextColdAttempt_); });
    mediaTimer_->setSingleShot(true);
    connect(mediaTimer_.get(), &Timer::timeout, this, [this] { refetchPendingMedia(); });
    settleTimer_->setSingleShot(true);
    connect(settleTimer_.get(), &Timer::timeout, this, [this] { settleDetached(); });
    participants_ = std::make_unique<ParticipantRefresh>(*deps_.clock, [this] { return loadParticipants(); });
}

ChatTimeline::~ChatTimeline() {
    sync_->stop(u"closed"_s);
    if (release_)
        release_();
}

bool ChatTimeline::hasMoreOlder() const {
    const auto *entry = deps_.store->entry(conversationId_);
    if (!entry)
        return false;
    return entry->cache.detached ? entry->cache.detached->hasMoreBefore : entry->hasMoreOlder;
}

bool ChatTimeline::isDetached() const { return deps_.store->isDetached(conversationId_); }

bool ChatTimeline::hasMoreNewer() const {
    const auto *entry = deps_.store->entry(conversationId_);
    return entry && entry->cache.detached && entry->cache.detached->hasMoreAfter;
}

// The one place that starts or stops polling, so the poll timer runs in Ready and in no other
// phase. Setting the phase it already has neither restarts the timer nor emits.
void ChatTimeline::setPhase(ChatPhase phase) {
    if (phase_ == phase)
        return;
    phase_ = phase;
    if (phase == ChatPhase::Ready)
        pollTimer_->start(kPollMs);
    else
        pollTimer_->stop();
    emit stateChanged();
}

void ChatTimeline::start() {
    if (!release_) {
        release_ = deps_.store->markOpen(conversationId_);
        if (deps_.mediaRetries)
            deps_.mediaRetries->resetOpening(conversationId_);
    }
    const auto *entry = deps_.store->entry(conversationId_);
    const bool warm = entry && !entry->cache.messages.isEmpty() && !entry->needsColdPull;
    refreshParticipants();
    if (warm) {
        setPhase(ChatPhase::Ready);
        sync_->trigger(u"enter"_s);
        markReadIfGrown();
    } else if (entry && entry->needsColdPull) {
        coldPull();
    } else {
        setPhase(ChatPhase::Loading);
        openCold(1);
    }
}

void ChatTimeline::reload() {
    retryTimer_->stop();
    sync_->cancel(u"reload"_s);
    deps_.store->markColdPull(conversationId_);
    coldPull();
}

QCoro::Task<> ChatTimeline::openCold(int attempt) {
    const AbortSignal signal = lifetime_.signal();
    const quint64 generation = deps_.store->generation(conversationId_);
    std::exception_ptr failure;
    try {
        auto call = deps_.service->fetchMessages(conversationId_, {.limit = kPageSize}, signal);
        ImMessagePageAnswer page = co_await std::move(call);
        if (signal.aborted() || deps_.store->generation(conversationId_) != generation)
            co_return;
        deps_.store->seed(conversationId_, page.items, page.hasMore.value_or(false));
        setPhase(ChatPhase::Ready);
        markReadIfGrown();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (signal.aborted())
        co_return;
    if (isDenial(failure)) {
        // The returned task is not awaited: a QCoro task starts when called and runs on without
        // its handle, here until verifyAccess() has set the next phase.
        verifyAccess();
        co_return;
    }
    setPhase(ChatPhase::Error);
    scheduleColdRetry(attempt + 1);
}

// attempt is the number of the try to come, so the first failure passes 2 and waits
// forwardSyncBackoffMs(0), the next passes 3 and waits forwardSyncBackoffMs(1). When try 10 fails
// the call gets 11 and arms nothing: the chat stays in Error, from which resync() or reload() can
// still try.
void ChatTimeline::scheduleColdRetry(int attempt) {
    if (attempt > kColdRetryLimit)
        return;
    nextColdAttempt_ = attempt;
    retryTimer_->start(forwardSyncBackoffMs(attempt - 2));
}

QCoro::Task<> ChatTimeline::verifyAccess() {
    const AbortSignal signal = lifetime_.signal();
    if (verifying_)
        co_return;
    verifying_ = true;
    setPhase(ChatPhase::Loading);
    // Starts as true so that a missing stillListed callback or a failed check leaves the chat
    // alive: it goes to Error and tries again. A clear no is needed to evict it.
    bool listed = true;
    bool failed = false;
    if (deps_.stillListed) {
        try {
            auto check = deps_.stillListed(conversationId_);
            listed = co_await std::move(check);
        } catch (...) {
            failed = true;
        }
        if (signal.aborted())
            co_return;
    }
    verifying_ = false;
    if (!failed && !listed) {
        sync_->stop(u"terminal"_s);
        deps_.store->evict(conversationId_);
        setPhase(ChatPhase::Terminal);
        co_return;
    }
    setPhase(ChatPhase::Error);
    scheduleColdRetry(nextColdAttempt_ + 1);
}

QCoro::Task<> ChatTimeline::syncStep(QString reason) {
    const AbortSignal signal = lifetime_.signal();
    Q_UNUSED(reason);
    if (phase_ == ChatPhase::Terminal || verifying_)
        co_return;
    if (deps_.store->needsColdPull(conversationId_)) {
        auto pull = coldPull();
        co_await std::move(pull);
        co_return;
    }
    const quint64 generation = deps_.store->generation(conversationId_);
    // Without a synced sequence the start lies 100 below the highest cached one, so the newest
    // cached stretch is read again: 250 gives 150, while 40 or an empty cache gives 0.
    qint64 from = deps_.store->syncedSeq(conversationId_).value_or(
        std::max<qint64>(0, deps_.store->highestCachedSeq(conversationId_).value_or(0) - kPageSize));
    try {
        for (;;) {
            auto call = deps_.service->fetchMessages(conversationId_, {.afterSeq = from, .limit = kPageSize}, signal);
            ImMessagePageAnswer page = co_await std::move(call);
            if (signal.aborted() || deps_.store->generation(conversationId_) != generation)
                co_return;
            // An empty page ends the loop even if it claims more, since the next request would ask
            // from the same sequence again.
            if (page.items.isEmpty())
                break;
            // The highest sequence is taken before the items are moved into the store. The synced
            // mark follows the merge page by page, so when page three fails, the next sync starts
            // after page two.
            from = std::max(from, maxSeq(page.items));
            deps_.store->mergeDelta(conversationId_, std::move(page.items));
            deps_.store->advanceSyncedSeq(conversationId_, from);
            if (!page.hasMore.value_or(false))
                break;
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (signal.aborted())
            co_return;
        if (isDenial(failure)) {
            verifyAccess();
            co_return;
        }
        // Passed on so that the sync machine learns of the failure; a denial returns normally
        // above, because verifyAccess() has taken over.
        std::rethrow_exception(failure);
    }
    markReadIfGrown();
}

QCoro::Task<> ChatTimeline::coldPull() {
    const AbortSignal signal = lifetime_.signal();
    deps_.store->markColdPull(conversationId_);
    // Read after markColdPull(), so nothing the mark does to the generation can make this pull
    // drop its own answer.
    const quint64 generation = deps_.store->generation(conversationId_);
    const quint64 intent = deps_.store->readingIntent(conversationId_);
    try {
        auto call = deps_.service->fetchMessages(conversationId_, {.limit = kPageSize}, signal);
        ImMessagePageAnswer page = co_await std::move(call);
        if (signal.aborted() || deps_.store->generation(conversationId_) != generation)
            co_return;
        // Tells the store whether the user jumped or went back to the newest messages while the
        // page was under way. The page is handed over either way, unlike in loadOlder(), which
        // drops it.
        const bool moved = deps_.store->readingIntent(conversationId_) != intent;
        deps_.store->replaceLatest(conversationId_, page.items, page.hasMore.value_or(false), moved);
        setPhase(ChatPhase::Ready);
        // Messages may have arrived since the page was read, so a delta sync follows. Edits that
        // scheduleRefetch() held back while the pull was due are read now.
        sync_->trigger(u"resync"_s);
        retryRefetches();
        markReadIfGrown();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (signal.aborted())
            co_return;
        if (isDenial(failure)) {
            verifyAccess();
            co_return;
        }
        // A failed pull in a Ready chat leaves the shown messages and the phase as they are; in
        // other phases it turns to Error and shares the retry count of openCold().
        if (phase_ != ChatPhase::Ready) {
            setPhase(ChatPhase::Error);
            scheduleColdRetry(nextColdAttempt_ + 1);
        }
    }
}

void ChatTimeline::refreshParticipants() { participants_->request(); }

QCoro::Task<> ChatTimeline::loadParticipants() {
    const AbortSignal signal = lifetime_.signal();
    const quint64 epoch = deps_.store->epoch();
    const quint64 generation = deps_.store->generation(conversationId_);
    std::optional<ImParticipantList> list;
    try {
        auto call = deps_.service->participants(conversationId_, signal);
        list = co_await std::move(call);
    } catch (...) {
        // The rows show without names until the next try.
    }
    if (signal.aborted() || !list || deps_.store->epoch() != epoch)
        co_return;
    // A reload in between does not make the list wrong while it is still shown.
    if (deps_.store->generation(conversationId_) != generation && !deps_.store->isCached(conversationId_))
        co_return;
    deps_.store->seedParticipants(conversationId_, list->myParticipantId, list->participants);
    // A mark needs the user's participant id, so one that had to wait for this list can go out
    // now.
    markReadIfGrown();
}

QCoro::Task<> ChatTimeline::markReadIfGrown() {
    const AbortSignal signal = lifetime_.signal();
    if (!readingEnabled_)
        co_return;
    const auto participant = deps_.store->myParticipantId(conversationId_);
    const qint64 highest = deps_.store->highestCachedSeq(conversationId_).value_or(0);
    if (!participant || highest <= markedSeq_)
        co_return;
    // Raised before the request, so that the several callers do not send the same mark twice:
    // after 120, another call at 120 returns and one at 121 sends. The notifications are cleared
    // at this point too, even if the request then fails.
    markedSeq_ = highest;
    if (deps_.clearNotifications)
        deps_.clearNotifications(conversationId_);
    try {
        auto call = deps_.service->markRead(conversationId_, {.participantId = *participant, .readSeq = highest},
                                            signal);
        co_await std::move(call);
    } catch (...) {
        // A lost mark is sent again with the next newer message.
    }
}

void ChatTimeline::setReadingEnabled(bool enabled) {
    if (readingEnabled_ == enabled)
        return;
    readingEnabled_ = enabled;
    if (enabled && phase_ == ChatPhase::Ready)
        markReadIfGrown();
}

QCoro::Task<> ChatTimeline::loadOlder() {
    const AbortSignal signal = lifetime_.signal();
    if (isDetached()) {
        auto older = loadDetached(true);
        co_await std::move(older);
        co_return;
    }
    const auto *entry = deps_.store->entry(conversationId_);
    if (loadingOlder_ || !entry || !entry->hasMoreOlder || entry->cache.messages.isEmpty())
        co_return;
    const qint64 lowest = lowestSeq(entry->cache.messages);
    const quint64 generation = deps_.store->generation(conversationId_);
    const quint64 intent = deps_.store->readingIntent(conversationId_);
    loadingOlder_ = true;
    emit stateChanged();
    std::optional<ImMessagePageAnswer> page;
    try {
        auto call = deps_.service->fetchMessages(conversationId_, {.beforeSeq = lowest, .limit = kPageSize}, signal);
        page = co_await std::move(call);
    } catch (...) {
        // The view asks again when it scrolls to the top.
    }
    if (signal.aborted())
        co_return;
    loadingOlder_ = false;
    const auto *now = deps_.store->entry(conversationId_);
    // The page was asked for below the lowest sequence of that time, so it fits only if the list
    // still begins there: a page before 300 joined to a list now starting at 500 would leave a
    // hole. The entry is looked up again because the earlier pointer may not outlive the wait.
    if (page && now && deps_.store->generation(conversationId_) == generation
        && deps_.store->readingIntent(conversationId_) == intent && lowestSeq(now->cache.messages) == lowest)
        deps_.store->extendOlder(conversationId_, std::move(page->items), page->hasMore.value_or(false));
    emit stateChanged();
}

QCoro::Task<> ChatTimeline::loadNewer() {
    auto newer = loadDetached(false);
    co_await std::move(newer);
}

QCoro::Task<> ChatTimeline::loadDetached(bool older) {
    const AbortSignal signal = lifetime_.signal();
    const auto *entry = deps_.store->entry(conversationId_);
    // The flag is indexed by direction, 1 for older and 0 for newer, so both ends can load at the
    // same time.
    if (!entry || !entry->cache.detached || loadingDetached_[older])
        co_return;
    const DetachedWindow &window = *entry->cache.detached;
    if ((older && !window.hasMoreBefore) || (!older && !window.hasMoreAfter) || window.messages.isEmpty())
        co_return;
    const qint64 edge = older ? lowestSeq(window.messages) : window.messages.maxSeq();
    const quint64 generation = deps_.store->generation(conversationId_);
    const quint64 intent = deps_.store->readingIntent(conversationId_);
    ImMessageFetch fetch{.limit = kDetachedPageSize};
    (older ? fetch.beforeSeq : fetch.afterSeq) = edge;
    loadingDetached_[older] = true;
    std::optional<ImMessagePageAnswer> page;
    try {
        auto call = deps_.service->fetchMessages(conversationId_, fetch, signal);
        page = co_await std::move(call);
    } catch (...) {
    }
    if (signal.aborted())
        co_return;
    loadingDetached_[older] = false;
    if (!page || deps_.store->generation(conversationId_) != generation
        || deps_.store->readingIntent(conversationId_) != intent || !isDetached())
        co_return;
    const bool more = page->hasMore.value_or(false);
    if (older) {
        deps_.store->appendDetachedOlder(conversationId_, page->items, more);
        co_return;
    }
    deps_.store->appendDetachedNewer(conversationId_, page->items, more);
    if (more)
        co_return;
    // The jump window reached the newest messages: it joins them once the
    // user has stopped moving for a moment.
    settleIntent_ = intent;
    settleGeneration_ = generation;
    settleTimer_->start(kMergeSettleMs);
}

// Merges only if the intent and the generation are still those of the page that reached the end; a
// jump within the 150 ms advances the intent, and the timer then does nothing.
void ChatTimeline::settleDetached() {
    if (deps_.store->readingIntent(conversationId_) == settleIntent_
        && deps_.store->generation(conversationId_) == settleGeneration_) {
        deps_.store->mergeDetachedIntoLatest(conversationId_);
        emit stateChanged();
    }
}

QCoro::Task<JumpResult> ChatTimeline::jumpToSeq(qint64 seq) {
    const AbortSignal signal = lifetime_.signal();
    // Advanced first, then read: page loads and jumps under way turn stale, while this jump
    // compares with its own new value.
    deps_.store->advanceReadingIntent(conversationId_);
    const quint64 generation = deps_.store->generation(conversationId_);
    const quint64 intent = deps_.store->readingIntent(conversationId_);
    // Within the shown range no request is made, because the list is taken as complete there: with
    // 100 to 200 shown, a 150 that is not found is Missing, not fetched.
    if (const MessageList *shown = deps_.store->shownMessages(conversationId_);
        shown && !shown->isEmpty() && seq >= lowestSeq(*shown) && seq <= shown->maxSeq()) {
        for (const ImMessage &record : shown->records()) {
            if (record.conversationSeq == seq)
                co_return JumpResult{JumpOutcome::Local, seq};
        }
        co_return JumpResult{JumpOutcome::Missing, std::nullopt};
    }
    std::optional<ImMessageAroundAnswer> answer;
    try {
        auto call = deps_.service->fetchAround(conversationId_, seq, kAroundPerSide, signal);
        answer = co_await std::move(call);
    } catch (...) {
    }
    if (signal.aborted())
        co_return JumpResult{JumpOutcome::Stale, std::nullopt};
    // Tested before the failure, so a jump the user has since replaced reports Stale even when its
    // request failed.
    if (deps_.store->readingIntent(conversationId_) != intent
        || deps_.store->generation(conversationId_) != generation)
        co_return JumpResult{JumpOutcome::Stale, std::nullopt};
    if (!answer)
        co_return JumpResult{JumpOutcome::Failed, std::nullopt};
    if (answer->items.isEmpty())
        co_return JumpResult{JumpOutcome::Missing, std::nullopt};
    // The nearest sequence, the higher one on a tie.
    qint64 landing = answer->items.first().conversationSeq;
    // For target 50 with 48 and 52 returned, both lie 2 away and 52 wins; an exact hit has
    // distance 0 and beats the others.
    for (const ImMessage &record : std::as_const(answer->items)) {
        const qint64 d = std::abs(record.conversationSeq - seq);
        const qint64 best = std::abs(landing - seq);
        if (d < best || (d == best && record.conversationSeq > landing))
            landing = record.conversationSeq;
    }
    deps_.store->enterDetached(conversationId_, answer->items, answer->hasMoreBefore, answer->hasMoreAfter, seq);
    emit stateChanged();
    co_return JumpResult{JumpOutcome::Detached, landing};
}

void ChatTimeline::returnToLatest() {
    // Advanced even when the newest messages are already shown, so that a jump still waiting for
    // its answer cannot pull the view away.
    deps_.store->advanceReadingIntent(conversationId_);
    if (isDetached() || deps_.store->needsColdPull(conversationId_)) {
        deps_.store->exitDetached(conversationId_);
        sync_->trigger(u"resync"_s);
        emit stateChanged();
    }
}

void ChatTimeline::handleOutboxEvent(const ImOutboxEvent &event) {
    if (event.conversationId != conversationId_ || phase_ == ChatPhase::Terminal)
        return;
    using T = ImOutboxEventType;
    const T type = event.eventType.value;
    if (type == T::ParticipantAdded || type == T::ParticipantLeft) {
        refreshParticipants();
        return;
    }
    if (!event.eventType.raw.startsWith(u"MESSAGE_"_s))
        return;
    // An edit of media alone needs no sync, just the image data. One single-shot timer serves all
    // such notices, so a burst ends in one refetch.
    if (type == T::MessageEdited && readEditNotice(event).mediaOnly) {
        mediaTimer_->start(kMediaDebounceMs);
        return;
    }
    // An update that carries its record needs no read here; without the record it falls through to
    // the sync.
    if (type == T::MessageReactionsUpdated && outboxMessage(event))
        return;
    // The sync asks for sequences after the synced one, so it cannot bring an edit of an older
    // message; that message is read by itself. A missing sequence reads as 0 and is skipped.
    if (type == T::MessageEdited && !outboxMessage(event)) {
        const QString messageId = event.payload.value(u"messageId"_s).toString();
        const qint64 seq = event.payload.value(u"conversationSeq"_s).toInteger();
        if (!messageId.isEmpty() && seq > 0)
            scheduleRefetch(messageId, seq);
    }
    if (type == T::MessageAccepted && outboxMessage(event))
        markReadIfGrown();
    sync_->trigger(u"ws"_s);
}

// In Error the waiting retry is replaced by an immediate try with the same number. Loading and
// Terminal are left alone.
void ChatTimeline::resync() {
    if (phase_ == ChatPhase::Error) {
        retryTimer_->stop();
        openCold(nextColdAttempt_);
        return;
    }
    if (phase_ == ChatPhase::Ready)
        sync_->trigger(u"resync"_s);
}

void ChatTimeline::retryNow() {
    // A failed refetch() has no timer of its own, so its edit waits for a call like this one.
    retryRefetches();
    if (deps_.store->needsColdPull(conversationId_))
        sync_->trigger(u"resync"_s);
    else
        sync_->retryNow();
}

void ChatTimeline::poll() {
    // Polling stands in for the realtime line, so it needs a callback that says the line is down;
    // without the callback nothing is polled.
    if (phase_ == ChatPhase::Ready && deps_.realtimeReady && !deps_.realtimeReady())
        sync_->trigger(u"poll"_s);
}

void ChatTimeline::scheduleRefetch(const QString &messageId, qint64 seq) {
    // Only a message shown here is worth reading again.
    if (!deps_.store->entry(conversationId_) || !deps_.store->entry(conversationId_)->cache.find(messageId)) {
        pendingRefetches_.remove(seq);
        return;
    }
    // Keyed by sequence, so several edits of one message take one entry. The limit is passed by
    // the 51st message; then one cold pull replaces them all.
    pendingRefetches_.insert(seq, messageId);
    if (pendingRefetches_.size() > kMaxPendingRefetches) {
        // Too much changed to follow one by one: read the latest messages again.
        pendingRefetches_.clear();
        deps_.store->markColdPull(conversationId_);
        sync_->trigger(u"resync"_s);
        return;
    }
    // With a cold pull due the edit just waits in the list, and coldPull() starts it once the new
    // page is in.
    if (!deps_.store->needsColdPull(conversationId_))
        refetch(seq);
}

void ChatTimeline::retryRefetches() {
    for (auto it = pendingRefetches_.cbegin(); it != pendingRefetches_.cend(); ++it)
        refetch(it.key());
}

QCoro::Task<> ChatTimeline::refetch(qint64 seq) {
    const AbortSignal signal = lifetime_.signal();
    if (refetching_.contains(seq))
        co_return;
    refetching_.insert(seq);
    const quint64 generation = deps_.store->generation(conversationId_);
    std::optional<ImMessageAroundAnswer> answer;
    try {
        auto call = deps_.service->fetchAround(conversationId_, seq, 0, signal);
        answer = co_await std::move(call);
    } catch (...) {
        // Stays pending: read again on the next connection or opening.
    }
    if (signal.aborted())
        co_return;
    refetching_.remove(seq);
    if (!answer || deps_.store->generation(conversationId_) != generation)
        co_return;
    const QString messageId = pendingRefetches_.value(seq);
    for (const ImMessage &record : std::as_const(answer->items)) {
        // Both id and sequence must match, since an around request can answer with neighbours;
        // without a match the edit stays pending.
        if (record.messageId == messageId && record.conversationSeq == seq) {
            pendingRefetches_.remove(seq);
            deps_.store->mergeRecord(record);
        }
    }
}

QCoro::Task<> ChatTimeline::refetchPendingMedia() {
    const auto *entry = deps_.store->entry(conversationId_);
    if (!entry)
        co_return;
    QStringList ids;
    // Looks at the latest messages, not at a detached window. With no pending image the list is
    // empty and fetchMedia() makes no request.
    for (const ImMessage &record : entry->cache.messages.records()) {
        if (record.payloadImage && record.payloadImage->mediaId && isPendingImage(*record.payloadImage))
            ids << record.messageId;
    }
    auto fetching = fetchMedia(std::move(ids));
    co_await std::move(fetching);
}

QCoro::Task<> ChatTimeline::fetchMedia(QStringList ids) {
    const AbortSignal signal = lifetime_.signal();
    const quint64 generation = deps_.store->generation(conversationId_);
    // 120 ids go out as 50, 50 and 20, as mid() stops at the end of the list. A failed batch
    // leaves items empty and the loop goes on with the next one; a changed generation ends the
    // whole run.
    for (qsizetype at = 0; at < ids.size(); at += kMediaBatchSize) {
        QList<ImMediaItem> items;
        try {
            auto call = deps_.service->fetchMedia(conversationId_, ids.mid(at, kMediaBatchSize), signal);
            items = co_await std::move(call);
        } catch (...) {
            // Still pending: the next change notice or opening asks again.
        }
        if (signal.aborted() || deps_.store->generation(conversationId_) != generation)
            co_return;
        QList<MediaUpdate> updates;
        for (const ImMediaItem &item : std::as_const(items))
            updates << MediaUpdate{item.messageId, item.image};
        deps_.store->mergeMedia(conversationId_, updates);
    }
}

bool ChatTimeline::retryMessageMedia(const QString &messageId) {
    const auto *entry = deps_.store->entry(conversationId_);
    if (!entry || !deps_.mediaRetries)
        return false;
    const ImMessage *found = entry->cache.messages.find(messageId);
    if (!found || !found->payloadImage || !found->payloadImage->mediaId
        || !found->payloadImage->isReady())
        return false;
    const ImImage &image = *found->payloadImage;
    // Asked last, after the checks that can refuse, so that a retry is not spent on a message
    // without a ready managed image. A missing revision counts as 0.
    if (!deps_.mediaRetries->take(conversationId_, *image.mediaId, image.mediaRevision.value_or(0)))
        return false;
    [[maybe_unused]] auto fetching = fetchMedia({messageId});
    return true;
}

bool ChatTimeline::isMessageMediaRetryExhausted(const QString &mediaId) const {
    return deps_.mediaRetries && deps_.mediaRetries->isExhausted(conversationId_, mediaId);
}

} // namespace plix
