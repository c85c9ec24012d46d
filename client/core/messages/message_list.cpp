/*
 * Keeps message rows sorted by sequence number, with local echoes under kPendingSeq behind the
 * rest, and merges new copies into them. Beside the rows it holds two tables: index_ leads from a
 * message id to its row's key and to the messages quoting it, and echoes_ leads from a client id
 * to the echo waiting for the service's copy. Lookups go from id to key to row, so the rows and
 * both tables have to change together. An attached observer is told before and after rows are
 * inserted, removed or moved.
 */
#include "core/messages/message_list.h"

#include "core/messages/message_row_observer.h"

#include <algorithm>

namespace plix {

namespace {

// The embedded quote's id wins over the bare quotedMessageId. Indexing and unindexing both use
// this choice, so an entry added under one id is removed under the same id.
std::optional<QString> quotedIdOf(const ImMessage &record) {
    if (record.quotedMessage)
        return record.quotedMessage->messageId;
    return record.quotedMessageId;
}

bool hasManagedQuoteImage(const ImMessage &record) {
    return record.quotedMessage && record.quotedMessage->image && record.quotedMessage->image->isManaged();
}

// Whether two copies of a record, under the same key, have the same index entries.
bool sameIndexing(const ImMessage &a, const ImMessage &b) {
    return a.messageId == b.messageId && quotedIdOf(a) == quotedIdOf(b)
        && hasManagedQuoteImage(a) == hasManagedQuoteImage(b);
}

// Equal copies (a repeated delivery) leave a row as it is. The fields that
// tell versions apart are compared before the strings.
bool sameRecord(const SharedMessage &a, const SharedMessage &b) {
    if (a.sharesWith(b))
        return true;
    const ImMessage &x = *a;
    const ImMessage &y = *b;
    return x.currentVersion == y.currentVersion && x.reactionVersion == y.reactionVersion
        && x.displayStatus == y.displayStatus && x == y;
}

} // namespace

// Going through merge gives the initial rows the same ordering and duplicate handling as later
// batches.
MessageList::MessageList(const QList<ImMessage> &records) { merge(records); }

// The argument is a copy, so assigning a list to itself survives the clear(). The observer is not
// taken over: it stays with this list and sees a removal of the old rows followed by an insertion
// of the new ones.
MessageList &MessageList::operator=(MessageList other) {
    clear();
    if (other.rows_.empty())
        return *this;
    if (observer_.observer)
        observer_.observer->beginInsertRows(0, int(other.size() - 1));
    rows_ = std::move(other.rows_);
    index_ = std::move(other.index_);
    echoes_ = std::move(other.echoes_);
    if (observer_.observer)
        observer_.observer->endInsertRows();
    return *this;
}

// Several rows can share one sequence number, as echoes do under kPendingSeq, so the binary search
// finds only the first of them and the ids decide from there.
std::vector<MessageList::Row>::const_iterator MessageList::locate(const QString &messageId, qint64 seq) const {
    auto it = std::lower_bound(rows_.begin(), rows_.end(), seq, [](const Row &r, qint64 s) { return r.seq < s; });
    for (; it != rows_.end() && it->seq == seq; ++it) {
        if (it->record->messageId == messageId)
            return it;
    }
    return rows_.end();
}

// The quote flags are filled in even when the message itself has no row, because a quote can refer
// to a message outside this list. The record pointer and position hold only until the rows next
// change.
MessageList::Lookup MessageList::lookup(const QString &messageId) const {
    const auto entry = index_.constFind(messageId);
    if (entry == index_.cend())
        return {};
    Lookup result;
    result.quoted = !entry->quotedBy.isEmpty();
    result.quotedWithManagedImage = entry->managedQuotes > 0;
    if (entry->present) {
        const auto it = locate(messageId, entry->seq);
        if (it != rows_.end()) {
            result.record = &it->record;
            result.position = it - rows_.begin();
        }
    }
    return result;
}

const SharedMessage *MessageList::findShared(const QString &messageId) const { return lookup(messageId).record; }

const ImMessage *MessageList::find(const QString &messageId) const {
    const SharedMessage *record = findShared(messageId);
    return record ? &**record : nullptr;
}

bool MessageList::contains(const QString &messageId) const {
    const auto entry = index_.constFind(messageId);
    // An entry alone is not enough: an id known only as the target of a quote has one with present
    // unset.
    return entry != index_.cend() && entry->present;
}

const QList<QString> &MessageList::quotingIds(const QString &messageId) const {
    // Gives ids without an entry an empty list that outlives the call, since the result is a
    // reference.
    static const QList<QString> none;
    const auto entry = index_.constFind(messageId);
    return entry == index_.cend() ? none : entry->quotedBy;
}

qint64 MessageList::maxSeq() const {
    // Echoes sit at the end under kPendingSeq, so the row just before the first of them has the
    // highest real number. With no such row the result is 0.
    const auto echoes =
        std::lower_bound(rows_.begin(), rows_.end(), kPendingSeq, [](const Row &r, qint64 s) { return r.seq < s; });
    return echoes == rows_.begin() ? 0 : std::prev(echoes)->seq;
}

void MessageList::indexRecord(const ImMessage &record, qint64 seq) {
    {
        // The reference must not outlive this block: index_[*quoted] below may insert an entry and
        // rehash the table.
        IndexEntry &own = index_[record.messageId];
        own.present = true;
        own.seq = seq;
    }
    if (seq == kPendingSeq && record.clientMessageId)
        echoes_.insert(*record.clientMessageId, record.messageId);
    if (const auto quoted = quotedIdOf(record)) {
        IndexEntry &target = index_[*quoted];
        target.quotedBy.append(record.messageId);
        if (hasManagedQuoteImage(record))
            ++target.managedQuotes;
    }
}

// Undoes indexRecord, so it needs the same record and key that were indexed. An entry goes away
// only when its message has no row and nobody quotes it.
void MessageList::unindexRecord(const ImMessage &record, qint64 seq) {
    const auto dropIfUnused = [this](QHash<QString, IndexEntry>::iterator it) {
        if (!it->present && it->quotedBy.isEmpty())
            index_.erase(it);
    };
    if (auto own = index_.find(record.messageId); own != index_.end()) {
        own->present = false;
        dropIfUnused(own);
    }
    if (seq == kPendingSeq && record.clientMessageId) {
        // Another echo may have been stored under the same client id since, and its entry has to
        // stay.
        if (const auto echo = echoes_.constFind(*record.clientMessageId);
            echo != echoes_.cend() && *echo == record.messageId)
            echoes_.erase(echo);
    }
    if (const auto quoted = quotedIdOf(record)) {
        if (auto target = index_.find(*quoted); target != index_.end()) {
            target->quotedBy.removeOne(record.messageId);
            if (hasManagedQuoteImage(record))
                --target->managedQuotes;
            dropIfUnused(target);
        }
    }
}

// An echo's row stays pending through ordinary updates, whatever number the new copy carries. Only
// takeEchoRow gives it a real place.
qint64 MessageList::seqFor(qsizetype row, const ImMessage &record) const {
    return rows_[size_t(row)].seq == kPendingSeq ? kPendingSeq : record.conversationSeq;
}

// Here `to` is the row's final index. Moving row 1 of A B C D to 3 gives A C D B.
void MessageList::moveRow(qsizetype from, qsizetype to) {
    if (observer_.observer)
        observer_.observer->beginMoveRow(int(from), int(to));
    const auto begin = rows_.begin();
    if (to > from)
        std::rotate(begin + from, begin + from + 1, begin + to + 1);
    else
        std::rotate(begin + to, begin + from, begin + from + 1);
    if (observer_.observer)
        observer_.observer->endMoveRow();
}

void MessageList::replaceRow(qsizetype row, SharedMessage record, qint64 seq, MessageChanges changes) {
    Row &target = rows_[size_t(row)];
    qsizetype to = row;
    if (target.seq != seq) {
        // Counted while the row still holds its old key, which keeps the list sorted.
        const qsizetype after =
            std::upper_bound(rows_.begin(), rows_.end(), seq, [](qint64 s, const Row &r) { return s < r.seq; })
            - rows_.begin();
        // The row's own old slot counts when it moves back, hence the minus one. With keys 10, 20,
        // 30, changing 10 to 25 finds index 2 and ends at 1; changing 30 to 15 finds index 1 and
        // stays there.
        to = after > row ? after - 1 : after;
    }
    const bool reindex = target.seq != seq || !sameIndexing(*target.record, *record);
    // Has to run before the row is overwritten, since the old record and key tell which entries to
    // take out.
    if (reindex)
        unindexRecord(*target.record, target.seq);
    target.record = std::move(record);
    target.seq = seq;
    if (reindex)
        indexRecord(*target.record, seq);
    if (to != row)
        moveRow(row, to);
    // Sent after any move, so it names the row's new position.
    if (observer_.observer && changes)
        observer_.observer->rowChanged(int(to), changes);
}

MessageChanges MessageList::changesOf(qsizetype row, const SharedMessage &record) const {
    // Only an observer needs to know which: the lists nobody shows skip the comparison.
    return observer_.observer ? messageChanges(rows_[size_t(row)].record, record) : MessageChanges();
}

bool MessageList::updateRow(qsizetype row, const SharedMessage &record) {
    if (sameRecord(rows_[size_t(row)].record, record))
        return false;
    replaceRow(row, record, seqFor(row, *record), changesOf(row, record));
    return true;
}

void MessageList::insertRows(qsizetype at, std::vector<Row>::iterator first, std::vector<Row>::iterator last) {
    if (observer_.observer)
        observer_.observer->beginInsertRows(int(at), int(at + (last - first) - 1));
    // Indexing comes before the insertion below, which moves the records out of this range.
    for (auto it = first; it != last; ++it)
        indexRecord(*it->record, it->seq);
    rows_.insert(rows_.begin() + at, std::make_move_iterator(first), std::make_move_iterator(last));
    if (observer_.observer)
        observer_.observer->endInsertRows();
}

void MessageList::removeRow(qsizetype row) {
    if (observer_.observer)
        observer_.observer->beginRemoveRows(int(row), int(row));
    const auto it = rows_.begin() + row;
    unindexRecord(*it->record, it->seq);
    rows_.erase(it);
    if (observer_.observer)
        observer_.observer->endRemoveRows();
}

bool MessageList::update(const SharedMessage &record) {
    const Lookup known = lookup(record->messageId);
    return known.record && updateRow(known.position, record);
}

bool MessageList::updateAt(qsizetype position, const SharedMessage &record) {
    // The position is only a hint. If it is out of range or now holds another message, the row is
    // looked up by id.
    if (position < 0 || position >= size() || rows_[size_t(position)].record->messageId != record->messageId)
        return update(record);
    return updateRow(position, record);
}

bool MessageList::replace(const SharedMessage &record) {
    const Lookup known = lookup(record->messageId);
    if (!known.record)
        return false;
    // Unlike update, this stores the copy even if it equals the old one and reports true; the
    // observer hears nothing when no field differs.
    replaceRow(known.position, record, seqFor(known.position, *record), changesOf(known.position, record));
    return true;
}

void MessageList::merge(const QList<ImMessage> &incoming) {
    QList<SharedMessage> shared;
    shared.reserve(incoming.size());
    for (const ImMessage &record : incoming)
        shared.append(record);
    merge(shared);
}

// The service's copy of a local echo takes the echo's row.
bool MessageList::takeEchoRow(const SharedMessage &record) {
    if (!record->clientMessageId)
        return false;
    const auto echo = echoes_.constFind(*record->clientMessageId);
    if (echo == echoes_.cend())
        return false;
    const Lookup known = lookup(*echo);
    if (!known.record)
        return false;
    // Passes the real sequence number instead of seqFor's, so the row leaves the pending tail and
    // moves to its sorted place while staying the same row for the observer.
    replaceRow(known.position, record, record->conversationSeq, changesOf(known.position, record));
    return true;
}

// A record already shown under its own id makes its echo a second copy.
void MessageList::dropEchoOf(const ImMessage &record) {
    if (!record.clientMessageId)
        return;
    const auto echo = echoes_.constFind(*record.clientMessageId);
    if (echo == echoes_.cend() || *echo == record.messageId)
        return;
    if (const Lookup known = lookup(*echo); known.record)
        removeRow(known.position);
}

void MessageList::merge(const QList<SharedMessage> &incoming) {
    // A replacing copy without a client id keeps the one it replaces.
    const auto keepClientId = [](SharedMessage copy, const ImMessage &replaced) {
        if (!copy->clientMessageId && replaced.clientMessageId)
            copy.edit().clientMessageId = replaced.clientMessageId;
        return copy;
    };
    std::vector<Row> added;
    QHash<QString, qsizetype> addedAt;
    for (const SharedMessage &record : incoming) {
        // Looked up afresh for each record, because an update or a dropped echo can shift the
        // rows.
        if (const Lookup known = lookup(record->messageId); known.record) {
            const SharedMessage copy = keepClientId(record, **known.record);
            updateRow(known.position, copy);
            dropEchoOf(*copy);
            continue;
        }
        // The same id twice in one batch: the later copy wins.
        if (const auto at = addedAt.constFind(record->messageId); at != addedAt.cend()) {
            Row &earlier = added[size_t(*at)];
            earlier = {record->conversationSeq, keepClientId(record, *earlier.record)};
            continue;
        }
        addedAt.insert(record->messageId, qsizetype(added.size()));
        added.push_back({record->conversationSeq, record});
    }
    // Runs after duplicates in the batch are settled, so an echo is replaced by the winning copy.
    // Records that took an echo's row leave the batch.
    std::erase_if(added, [this](const Row &row) { return takeEchoRow(row.record); });
    if (added.empty())
        return;
    // Stable, so new records with equal numbers keep their batch order.
    std::stable_sort(added.begin(), added.end(), [](const Row &a, const Row &b) { return a.seq < b.seq; });
    // One insertion per run of new records that land between the same two
    // rows, front to back, so each run's rows are its final ones.
    qsizetype from = 0;
    for (auto run = added.begin(); run != added.end();) {
        // With rows 10, 20, 30 and new records 12, 15, 25, the first gap is before 20 and takes 12
        // and 15 at index 1. The search resumes at index 3 and puts 25 at index 4. A new record
        // whose number equals a row's goes after that row.
        const auto gap = std::upper_bound(rows_.begin() + from, rows_.end(), run->seq,
                                          [](qint64 s, const Row &r) { return s < r.seq; });
        const auto runEnd = gap == rows_.end()
            ? added.end()
            : std::lower_bound(run, added.end(), gap->seq, [](const Row &r, qint64 s) { return r.seq < s; });
        const qsizetype at = gap - rows_.begin();
        insertRows(at, run, runEnd);
        from = at + (runEnd - run);
        run = runEnd;
    }
}

void MessageList::addPending(const SharedMessage &record) {
    if (const Lookup known = lookup(record->messageId); known.record) {
        updateRow(known.position, record);
        return;
    }
    // Appending keeps the rows sorted, as no key is greater than kPendingSeq, and leaves echoes in
    // the order they were added.
    std::vector<Row> echo{{kPendingSeq, record}};
    insertRows(size(), echo.begin(), echo.end());
}

qsizetype MessageList::remove(const QList<QString> &messageIds) {
    qsizetype removed = 0;
    for (const QString &id : messageIds) {
        // Each removal shifts later rows, so positions cannot be collected up front. Unknown or
        // repeated ids are not counted.
        if (const Lookup known = lookup(id); known.record) {
            removeRow(known.position);
            ++removed;
        }
    }
    return removed;
}

void MessageList::keepLast(qsizetype count) {
    if (count >= size())
        return;
    // Of 5 rows with a count of 2, the first 3 go, announced as rows 0 to 2. Echoes are at the
    // end, so they are kept first.
    const qsizetype cut = size() - std::max<qsizetype>(count, 0);
    if (observer_.observer)
        observer_.observer->beginRemoveRows(0, int(cut - 1));
    for (auto it = rows_.begin(); it != rows_.begin() + cut; ++it)
        unindexRecord(*it->record, it->seq);
    rows_.erase(rows_.begin(), rows_.begin() + cut);
    if (observer_.observer)
        observer_.observer->endRemoveRows();
}

void MessageList::clear() {
    // An empty list has no row range to announce.
    if (rows_.empty())
        return;
    if (observer_.observer)
        observer_.observer->beginRemoveRows(0, int(size() - 1));
    rows_.clear();
    index_.clear();
    echoes_.clear();
    if (observer_.observer)
        observer_.observer->endRemoveRows();
}

qint64 maxSeq(const QList<ImMessage> &records) {
    qint64 highest = 0;
    for (const ImMessage &record : records)
        highest = std::max(highest, record.conversationSeq);
    return highest;
}

QList<ImMessage> mergeMessages(const QList<ImMessage> &base, const QList<ImMessage> &incoming) {
    // Merging base into an empty list first also sorts it and folds its repeated ids.
    MessageList list(base);
    list.merge(incoming);
    QList<ImMessage> records;
    records.reserve(list.size());
    for (const ImMessage &record : list.records())
        records.append(record);
    return records;
}

} // namespace plix
