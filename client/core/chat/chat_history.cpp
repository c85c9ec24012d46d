/*
 * Holds a window of one conversation around a given seq, in a cache separate from the store's.
 * load fetches the surroundings of the target, and loadOlder and loadNewer extend the window at
 * its edges; their records go through merge, which reconciles them with what the store knows. The
 * store's changed signal carries live updates into the copies, and a new generation ends the
 * history for good as Gone.
 */
#include "core/chat/chat_history.h"

#include "core/chat/conversation_store.h"
#include "core/chat/timeline_service.h"
#include "core/messages/reconcile.h"

namespace plix {

namespace {
constexpr qint64 kMaxSafeSeq = 9'007'199'254'740'991;
}

// The generation is remembered from construction, and any later difference means Gone. It is read
// through conversationId_ because the parameter has been moved from, so that member must stay
// declared before generation_.
ChatHistory::ChatHistory(QString conversationId, qint64 seq, TimelineService &service, ConversationStore &store,
                         QObject *parent)
    : QObject(parent), conversationId_(std::move(conversationId)), seq_(seq), service_(service), store_(store),
      generation_(store.generation(conversationId_)) {
    connect(&store_, &ConversationStore::changed, this, [this](const QString &id) {
        if (id != conversationId_ || status_ == Status::Gone)
            return;
        if (store_.generation(id) != generation_) {
            status_ = Status::Gone;
            emit changed();
            return;
        }
        // Unsends and deletions seen live apply to the copies shown here.
        if (const auto *entry = store_.entry(id)) {
            // Copies are gathered first because merge changes the records this loop walks. Only
            // messages already in the window are refreshed, so new live ones outside it do not
            // leave gaps.
            QList<ImMessage> known;
            for (const ImMessage &record : cache_.messages.records()) {
                if (const ImMessage *live = entry->cache.find(record.messageId))
                    known << *live;
            }
            if (!known.isEmpty())
                merge(std::move(known));
            for (auto it = entry->cache.targetVersions.cbegin(); it != entry->cache.targetVersions.cend(); ++it) {
                if (it->removed && cache_.messages.contains(it.key()))
                    removeMessages(cache_, {it.key()});
            }
        }
        emit changed();
    });
}

void ChatHistory::merge(QList<ImMessage> records) {
    if (const auto *entry = store_.entry(conversationId_)) {
        for (auto it = entry->cache.targetVersions.cbegin(); it != entry->cache.targetVersions.cend(); ++it) {
            // Versions already held here are kept; the store just fills in missing ones. This
            // comes before reconcileMessages, which is given the cache with them in it.
            if (!cache_.targetVersions.contains(it.key()))
                cache_.targetVersions.insert(it.key(), *it);
        }
    }
    ReconcileResult merged = reconcileMessages(cache_, std::move(records));
    cache_.messages.merge(merged.items);
}

QCoro::Task<> ChatHistory::load() {
    const AbortSignal signal = lifetime_.signal();
    // A seq outside 1 to kMaxSafeSeq is not requested: the history becomes Ready with its target
    // missing.
    if (seq_ <= 0 || seq_ > kMaxSafeSeq) {
        targetMissing_ = true;
        status_ = Status::Ready;
        emit changed();
        co_return;
    }
    status_ = Status::Loading;
    emit changed();
    try {
        auto call = service_.fetchAround(conversationId_, seq_, kWindow, signal);
        ImMessageAroundAnswer answer = co_await std::move(call);
        // The signal is a local copy and is tested first, so after an abort no member is read.
        if (signal.aborted() || status_ == Status::Gone)
            co_return;
        // An empty answer closes both directions whatever its flags say, as there is no edge to
        // page from.
        const bool any = !answer.items.isEmpty();
        hasMoreBefore_ = any && answer.hasMoreBefore;
        hasMoreAfter_ = any && answer.hasMoreAfter;
        merge(std::move(answer.items));
        // Looked up in the merged records, not in the answer, so it reflects what is shown. For
        // seq 42 a window holding just 41 and 43 leaves it true.
        targetMissing_ = true;
        for (const ImMessage &record : cache_.messages.records()) {
            if (record.conversationSeq == seq_)
                targetMissing_ = false;
        }
        status_ = Status::Ready;
    } catch (...) {
        if (signal.aborted() || status_ == Status::Gone)
            co_return;
        status_ = Status::Failed;
    }
    emit changed();
}

QCoro::Task<> ChatHistory::loadOlder() {
    auto older = page(true);
    co_await std::move(older);
}

QCoro::Task<> ChatHistory::loadNewer() {
    auto newer = page(false);
    co_await std::move(newer);
}

QCoro::Task<> ChatHistory::page(bool older) {
    const AbortSignal signal = lifetime_.signal();
    // Each direction runs one page at a time, but older and newer may overlap because paging_ is
    // indexed by direction.
    if (status_ != Status::Ready || paging_[older] || cache_.messages.isEmpty() || !(older ? hasMoreBefore_ : hasMoreAfter_))
        co_return;
    const qint64 edge = older ? cache_.messages.at(0).conversationSeq : cache_.messages.maxSeq();
    ImMessageFetch fetch{.limit = kWindow};
    (older ? fetch.beforeSeq : fetch.afterSeq) = edge;
    // Set before the first suspension, so a second call made meanwhile returns at the guard.
    paging_[older] = true;
    try {
        auto call = service_.fetchMessages(conversationId_, fetch, signal);
        ImMessagePageAnswer answer = co_await std::move(call);
        if (signal.aborted() || status_ == Status::Gone)
            co_return;
        paging_[older] = false;
        // A direction ends when a page brings nothing beyond its edge.
        bool beyond = false;
        // With an older edge of 100, a page of 100 and 101 has nothing below it and ends the
        // direction even if hasMore is true; otherwise the same edge would be requested again and
        // again. An absent hasMore counts as false.
        for (const ImMessage &record : std::as_const(answer.items))
            beyond = beyond || (older ? record.conversationSeq < edge : record.conversationSeq > edge);
        (older ? hasMoreBefore_ : hasMoreAfter_) = beyond && answer.hasMore.value_or(false);
        merge(std::move(answer.items));
    } catch (...) {
        if (signal.aborted())
            co_return;
        // A failed page leaves the status and the hasMore flags as they were, so the same page can
        // be requested again.
        paging_[older] = false;
    }
    emit changed();
}

} // namespace plix
