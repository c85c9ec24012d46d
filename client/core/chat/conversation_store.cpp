/*
 * Holds the cached messages of each conversation in one hash of entries, next to hashes for
 * participants, open views and staleness tokens. Incoming records are first reconciled against the
 * whole cache of their entry; what comes back is merged into the latest window or the jump window,
 * and listeners then hear of it through changed. Trimming closes several of these paths and
 * depends on syncedSeq, so records must be merged before that mark is raised over them. Some
 * methods create a missing entry through the hash's operator[], while others look it up and do
 * nothing when it is absent.
 */
#include "core/chat/conversation_store.h"

#include "core/messages/quote_projection.h"
#include "core/messages/reconcile.h"

#include <algorithm>
#include <memory>

namespace plix {

namespace {

qint64 highestSeq(const QList<ImMessage> &records) {
    return maxSeq(records);
}

// Plain targets are not worth keeping once their message left the cache.
bool isPlainTarget(const TargetVersion &target) {
    // A missing version counts as 0, so a target at version 1 without reactions or media is plain;
    // version 2, or a reaction version of 1, is enough to keep it.
    return !target.terminal && !target.removed && target.currentVersion.value_or(0) <= 1
        && target.reactionVersion.value_or(0) == 0 && !target.projection->image && !target.projection->video;
}

} // namespace

ConversationStore::ConversationStore(QObject *parent) : QObject(parent) {}

// The pointer leads into the hash, so it must not be held across a call that may add or remove
// entries.
const ConversationStore::Entry *ConversationStore::entry(const QString &conversationId) const {
    const auto it = entries_.constFind(conversationId);
    return it == entries_.constEnd() ? nullptr : &*it;
}

const MessageList *ConversationStore::shownMessages(const QString &conversationId) const {
    const Entry *e = entry(conversationId);
    if (!e)
        return nullptr;
    return e->cache.detached ? &e->cache.detached->messages : &e->cache.messages;
}

bool ConversationStore::isDetached(const QString &conversationId) const {
    const Entry *e = entry(conversationId);
    return e && e->cache.detached;
}

// The list must be a window of this same cache: records are judged against everything the cache
// knows, and just the returned items reach the list.
void ConversationStore::mergeInto(MessageCache &cache, MessageList &list, QList<ImMessage> records) {
    ReconcileResult merged = reconcileMessages(cache, std::move(records));
    list.merge(merged.items);
}

void ConversationStore::trim(Entry &entry, Trim how) {
    MessageCache &cache = entry.cache;
    const bool hadOlder = !cache.olderMessages.isEmpty();
    // A normal trim backs off while older pages or a jump window are held; a full one drops both
    // first and then cuts.
    if (how == Trim::Normal && (hadOlder || cache.detached))
        return;
    if (how == Trim::Full) {
        cache.olderMessages.clear();
        cache.detached.reset();
    }
    MessageList &window = cache.messages;
    qsizetype cut = 0;
    if (entry.syncedSeq && window.size() > kCacheWindow) {
        // The cut is the index of the first message to keep. With sequences 1 to 250 and syncedSeq
        // 30 it starts at 50, where sequence 51 is not covered yet, and moves back to 29:
        // sequences 1 to 29 go and 221 messages stay. Without a syncedSeq nothing is cut.
        cut = window.size() - kCacheWindow;
        // Never cut past what forward sync has covered: the gap would be lost.
        while (cut > 0 && window.at(cut).conversationSeq > *entry.syncedSeq)
            --cut;
    }
    if (cut > 0) {
        // The ids are collected before the cut, as the window no longer has them afterwards.
        QStringList dropped;
        dropped.reserve(cut);
        for (qsizetype i = 0; i < cut; ++i)
            dropped << window.at(i).messageId;
        window.keepLast(window.size() - cut);
        for (const QString &id : std::as_const(dropped)) {
            const auto target = cache.targetVersions.constFind(id);
            // Quotes are looked up after the cut, so a plain target stays while a remaining
            // message quotes it, but not for a quote that was dropped along with it.
            if (target != cache.targetVersions.constEnd() && isPlainTarget(*target) && window.quotingIds(id).isEmpty())
                cache.targetVersions.erase(target);
        }
    }
    // Whatever was dropped here can be paged in again, even if the last page had reported the
    // start of the conversation.
    if (cut > 0 || hadOlder)
        entry.hasMoreOlder = true;
}

void ConversationStore::trimUnlessOpen(const QString &conversationId, Entry &entry) {
    if (!isOpen(conversationId))
        trim(entry, Trim::Normal);
}

void ConversationStore::seed(const QString &conversationId, const QList<ImMessage> &records, bool hasMoreOlder) {
    Entry fresh;
    // The known versions are carried over before the records are reconciled, so a page older than
    // what was already learned is judged against it. The old windows, syncedSeq and the cold pull
    // flag are not carried over.
    if (const auto it = entries_.constFind(conversationId); it != entries_.constEnd())
        fresh.cache.targetVersions = it->cache.targetVersions;
    mergeInto(fresh.cache, fresh.cache.messages, records);
    fresh.hasMoreOlder = hasMoreOlder;
    // An empty page leaves syncedSeq unset, which also keeps trim from cutting.
    if (!records.isEmpty())
        fresh.syncedSeq = highestSeq(records);
    Entry &stored = entries_[conversationId];
    // Hidden ids have to be taken over before the assignment below overwrites the stored entry.
    fresh.hiddenIds = stored.hiddenIds;
    stored = std::move(fresh);
    trimUnlessOpen(conversationId, stored);
    emit changed(conversationId);
}

void ConversationStore::replaceLatest(const QString &conversationId, const QList<ImMessage> &records,
                                      bool hasMoreOlder, bool keepDetached) {
    Entry &e = entries_[conversationId];
    const qint64 top = highestSeq(records);
    // Cached messages newer than the page are copied out before the clear. With a page up to 120
    // and a cache of 90 to 123, 121 to 123 survive, while 90 to 119 stay only if the page has
    // them.
    QList<ImMessage> above;
    for (const ImMessage &record : e.cache.messages.records()) {
        if (record.conversationSeq > top)
            above << record;
    }
    e.cache.messages.clear();
    e.cache.olderMessages.clear();
    if (!keepDetached)
        e.cache.detached.reset();
    mergeInto(e.cache, e.cache.messages, records + above);
    e.hasMoreOlder = hasMoreOlder;
    // The mark follows the page, not the kept messages above it: in that example it becomes 120,
    // even if it was higher, so forward sync covers 121 onwards again. An empty page leaves it as
    // it was.
    e.syncedSeq = records.isEmpty() ? e.syncedSeq : std::optional<qint64>(top);
    e.needsColdPull = false;
    emit changed(conversationId);
}

// Leaves syncedSeq alone, so the trim here still works with the old mark; the caller raises it
// with advanceSyncedSeq once the records are in.
QList<SharedMessage> ConversationStore::mergeDelta(const QString &conversationId, QList<ImMessage> records) {
    Entry &e = entries_[conversationId];
    ReconcileResult merged = reconcileMessages(e.cache, std::move(records));
    e.cache.messages.merge(merged.items);
    trimUnlessOpen(conversationId, e);
    emit changed(conversationId);
    return merged.items;
}

void ConversationStore::advanceSyncedSeq(const QString &conversationId, qint64 seq) {
    const auto it = entries_.find(conversationId);
    if (it == entries_.end())
        return;
    // The mark never moves back here; a lower or equal sequence leaves it in place.
    if (!it->syncedSeq || seq > *it->syncedSeq)
        it->syncedSeq = seq;
    // A higher mark can allow a cut that the trim after the merge had to stop short of.
    trimUnlessOpen(conversationId, *it);
    emit changed(conversationId);
}

// Does not trim, since a cut takes the oldest messages first and could remove the very page just
// added.
void ConversationStore::extendOlder(const QString &conversationId, QList<ImMessage> records, bool hasMoreOlder) {
    Entry &e = entries_[conversationId];
    mergeInto(e.cache, e.cache.messages, std::move(records));
    e.hasMoreOlder = hasMoreOlder;
    emit changed(conversationId);
}

void ConversationStore::mergeMedia(const QString &conversationId, const QList<MediaUpdate> &updates) {
    const auto it = entries_.find(conversationId);
    if (it == entries_.end() || updates.isEmpty())
        return;
    // No records are passed and the result is not used, so media updates add no message to a
    // window.
    reconcileMessages(it->cache, {}, updates);
    emit changed(conversationId);
}

void ConversationStore::enterDetached(const QString &conversationId, const QList<ImMessage> &records,
                                      bool hasMoreBefore, bool hasMoreAfter, qint64 anchorSeq) {
    Entry &e = entries_[conversationId];
    // The new window must be in place before the merge, which writes into it. It replaces an
    // earlier jump window, and the latest window is left as it is.
    e.cache.detached = DetachedWindow{.hasMoreBefore = hasMoreBefore, .hasMoreAfter = hasMoreAfter,
                                      .anchorSeq = anchorSeq};
    mergeInto(e.cache, e.cache.detached->messages, records);
    emit changed(conversationId);
}

void ConversationStore::appendDetachedOlder(const QString &conversationId, const QList<ImMessage> &records,
                                            bool hasMore) {
    const auto it = entries_.find(conversationId);
    // A page that arrives after the jump window was left is dropped rather than opening the window
    // again.
    if (it == entries_.end() || !it->cache.detached)
        return;
    mergeInto(it->cache, it->cache.detached->messages, records);
    it->cache.detached->hasMoreBefore = hasMore;
    emit changed(conversationId);
}

void ConversationStore::appendDetachedNewer(const QString &conversationId, const QList<ImMessage> &records,
                                            bool hasMore) {
    const auto it = entries_.find(conversationId);
    if (it == entries_.end() || !it->cache.detached)
        return;
    mergeInto(it->cache, it->cache.detached->messages, records);
    // Reaching the end just clears this flag; joining the latest window is a separate call to
    // mergeDetachedIntoLatest.
    it->cache.detached->hasMoreAfter = hasMore;
    emit changed(conversationId);
}

void ConversationStore::exitDetached(const QString &conversationId) {
    const auto it = entries_.find(conversationId);
    if (it == entries_.end() || !it->cache.detached)
        return;
    it->cache.detached.reset();
    emit changed(conversationId);
}

void ConversationStore::mergeDetachedIntoLatest(const QString &conversationId) {
    const auto it = entries_.find(conversationId);
    if (it == entries_.end() || !it->cache.detached)
        return;
    // The records are copied out first because the reset destroys the list that holds them.
    QList<ImMessage> records;
    records.reserve(it->cache.detached->messages.size());
    for (const ImMessage &record : it->cache.detached->messages.records())
        records << record;
    it->cache.detached.reset();
    mergeInto(it->cache, it->cache.messages, std::move(records));
    emit changed(conversationId);
}

void ConversationStore::setMessagesHidden(const QString &conversationId, const QStringList &messageIds,
                                          bool hidden) {
    // Hiding leaves the records in place and may come before the message is cached, as the entry
    // is created if needed. The ids outlast seed, but not evict or clearAll.
    Entry &e = entries_[conversationId];
    for (const QString &id : messageIds) {
        if (hidden)
            e.hiddenIds.insert(id);
        else
            e.hiddenIds.remove(id);
    }
    emit changed(conversationId);
}

// Tokens are meant to be compared for equality. All come from one rising counter, so none repeats:
// if a read took 5 and clearAll makes the epoch 6, the fallback gives 6 and the read is stale.
quint64 ConversationStore::generation(const QString &conversationId) const {
    return generations_.value(conversationId, epoch_);
}

quint64 ConversationStore::readingIntent(const QString &conversationId) const {
    return intents_.value(conversationId, epoch_);
}

void ConversationStore::invalidateReads(const QString &conversationId) {
    generations_.insert(conversationId, nextToken());
}

void ConversationStore::advanceReadingIntent(const QString &conversationId) {
    intents_.insert(conversationId, nextToken());
}

// Views are counted, so with two views on one conversation the first release changes nothing but
// the count. The returned function uses the store and must not be called after it is destroyed.
std::function<void()> ConversationStore::markOpen(const QString &conversationId) {
    ++openCounts_[conversationId];
    // Shared by all copies of the returned function, so a second call through another copy does
    // nothing either.
    auto released = std::make_shared<bool>(false);
    return [this, conversationId, released, epoch = epoch_] {
        if (std::exchange(*released, true))
            return;
        const auto it = openCounts_.find(conversationId);
        if (it == openCounts_.end())
            return;
        if (--*it == 0) {
            // The key is removed at zero because isOpen tests for its presence; releaseReading
            // would otherwise return at once.
            openCounts_.erase(it);
            // A reset meanwhile already dropped what this view had.
            if (epoch == epoch_)
                releaseReading(conversationId);
        }
    };
}

void ConversationStore::releaseReading(const QString &conversationId) {
    if (isOpen(conversationId))
        return;
    // Advanced even when nothing is cached, so work still waiting for this view finds its intent
    // outdated.
    advanceReadingIntent(conversationId);
    const auto it = entries_.find(conversationId);
    if (it == entries_.end())
        return;
    trim(*it, Trim::Full);
    emit changed(conversationId);
}

std::optional<ImQuotedMessage> ConversationStore::quoteOf(const QString &conversationId,
                                                          const QString &messageId) const {
    const Entry *found = entry(conversationId);
    if (!found)
        return std::nullopt;
    const auto target = found->cache.targetVersions.constFind(messageId);
    const bool known = target != found->cache.targetVersions.constEnd();
    // A terminal or removed target wins over a cached record, which may still carry the old
    // content.
    if (known && (target->terminal || target->removed))
        return *target->projection;
    if (const ImMessage *record = found->cache.find(messageId)) {
        ImQuotedMessage quote = buildQuoteProjection(*record, known ? &*target->projection : nullptr);
        quote.senderParticipantId = record->senderParticipantId;
        quote.messageType = record->messageType;
        return quote;
    }
    // Without a record the stored projection still answers, as for a quoted message that was
    // trimmed from the window.
    return known ? std::optional(*target->projection) : std::nullopt;
}

const ConversationStore::Participants *ConversationStore::participants(const QString &conversationId) const {
    const auto it = participants_.constFind(conversationId);
    return it == participants_.constEnd() ? nullptr : &*it;
}

std::optional<qint64> ConversationStore::syncedSeq(const QString &conversationId) const {
    const Entry *e = entry(conversationId);
    return e ? e->syncedSeq : std::nullopt;
}

// Looks at the latest window alone, not at a jump window, and can be above syncedSeq when newer
// records arrived ahead of forward sync.
std::optional<qint64> ConversationStore::highestCachedSeq(const QString &conversationId) const {
    const Entry *e = entry(conversationId);
    if (!e || e->cache.messages.isEmpty())
        return std::nullopt;
    return e->cache.messages.maxSeq();
}

bool ConversationStore::needsColdPull(const QString &conversationId) const {
    const Entry *e = entry(conversationId);
    return e && e->needsColdPull;
}

// Reads in flight are made stale before listeners hear of the change. The flag stays until
// replaceLatest or seed brings a new page.
void ConversationStore::markColdPull(const QString &conversationId) {
    invalidateReads(conversationId);
    entries_[conversationId].needsColdPull = true;
    emit changed(conversationId);
}

void ConversationStore::mergeRecord(const ImMessage &record) {
    Entry &e = entries_[record.conversationId];
    const MessageList &window = e.cache.messages;
    // Decided before reconciling, which may change the cache. In a window of 100 to 150 an unknown
    // 151 joins, but an unknown 80 does not: it would sit beside 100 as if nothing lay between.
    const bool joins = e.cache.find(record.messageId) != nullptr || window.isEmpty()
        || record.conversationSeq > window.maxSeq();
    ReconcileResult merged = reconcileMessages(e.cache, {record});
    if (joins) {
        QList<SharedMessage> items;
        for (const SharedMessage &item : std::as_const(merged.items)) {
            // A message known from the jump window may lie far from the latest ones, so it is not
            // pulled in among them.
            if (!e.cache.detached || !e.cache.detached->messages.contains(item->messageId))
                items << item;
        }
        e.cache.messages.merge(items);
        trimUnlessOpen(record.conversationId, e);
    }
    emit changed(record.conversationId);
}

void ConversationStore::mergeReactions(const ImMessage &record) {
    const auto it = entries_.find(record.conversationId);
    if (it == entries_.end())
        return;
    // Passes on the record's reactions alone; its content is not taken over.
    reconcileMessages(it->cache, {}, {}, {reactionUpdateOf(record)});
    emit changed(record.conversationId);
}

// The records should follow the synced range without a gap, as the mark jumps to the highest of
// them. Merging comes first so that the mark never covers messages not yet handed to the cache.
void ConversationStore::applyNewMessages(const QString &conversationId, const QList<ImMessage> &records) {
    mergeDelta(conversationId, records);
    if (!records.isEmpty())
        advanceSyncedSeq(conversationId, highestSeq(records));
}

void ConversationStore::removeMessages(const QString &conversationId, const QStringList &messageIds) {
    const auto it = entries_.find(conversationId);
    if (it == entries_.end())
        return;
    // Qualified to reach the free function; the bare name would find this method.
    plix::removeMessages(it->cache, messageIds);
    emit changed(conversationId);
}

void ConversationStore::clearConversation(const QString &conversationId) {
    // Done before the lookup, so a first load still under way for an uncached conversation goes
    // stale too.
    invalidateReads(conversationId);
    const auto it = entries_.find(conversationId);
    if (it == entries_.end())
        return;
    clearMessages(it->cache);
    it->hasMoreOlder = false;
    emit changed(conversationId);
}

void ConversationStore::evict(const QString &conversationId) {
    // The new generation stays behind when the entry goes. Without it the lookup would fall back
    // to the epoch, and a token taken earlier could match again.
    invalidateReads(conversationId);
    entries_.remove(conversationId);
    participants_.remove(conversationId);
    emit changed(conversationId);
}

std::optional<QString> ConversationStore::myParticipantId(const QString &conversationId) const {
    const Participants *p = participants(conversationId);
    if (!p || p->myParticipantId.isEmpty())
        return std::nullopt;
    return p->myParticipantId;
}

void ConversationStore::clearAll() {
    // The ids are saved before clearing so that listeners are told once everything is empty. Open
    // counts are kept, since the views still exist and will release them.
    const QStringList ids = entries_.keys();
    entries_.clear();
    participants_.clear();
    generations_.clear();
    intents_.clear();
    // With the per-conversation tokens gone, each lookup yields the epoch, so it needs a new
    // number to outdate earlier work.
    epoch_ = nextToken();
    for (const QString &id : ids)
        emit changed(id);
}

void ConversationStore::seedParticipants(const QString &conversationId, const QString &myParticipantId,
                                         const QList<ImParticipantItem> &participants) {
    participants_.insert(conversationId, {myParticipantId, participants});
    emit participantsChanged(conversationId);
}

} // namespace plix
