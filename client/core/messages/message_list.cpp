/*
 * Keeps message records in a vector sorted by sequence, next to a hash that maps each id to its
 * sequence and to the records quoting it. A look-up reads the hash for the sequence, then searches
 * the vector by it. The two must change together: a row's old copy is unindexed before it is
 * overwritten or erased, and a new copy is indexed when it enters. Copies whose sequence and quote
 * are unchanged skip that work and only swap the record.
 */
#include "core/messages/message_list.h"

#include <algorithm>

namespace plix {

namespace {

// The embedded quote takes precedence over the bare id; indexing and unindexing both rely on this
// same choice.
std::optional<QString> quotedIdOf(const ImMessage &record) {
    if (record.quotedMessage)
        return record.quotedMessage->messageId;
    return record.quotedMessageId;
}

bool hasManagedQuoteImage(const ImMessage &record) {
    return record.quotedMessage && record.quotedMessage->image && record.quotedMessage->image->isManaged();
}

// Whether the index entries of two copies of a record are the same.
bool sameIndexing(const ImMessage &a, const ImMessage &b) {
    return a.conversationSeq == b.conversationSeq && quotedIdOf(a) == quotedIdOf(b)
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

// Going through merge means the input may be unsorted or repeat ids.
MessageList::MessageList(const QList<ImMessage> &records) { merge(records); }

// Several records may share a sequence, so the binary search finds the first and a scan compares
// ids. With sequences 3, 5, 5, 8, looking for 5 starts at position 1 and checks at most two rows.
// Returns the end when the id is not there.
std::vector<MessageList::Row>::const_iterator MessageList::locate(const QString &messageId, qint64 seq) const {
    auto it = std::lower_bound(rows_.begin(), rows_.end(), seq, [](const Row &r, qint64 s) { return r.seq < s; });
    for (; it != rows_.end() && it->seq == seq; ++it) {
        if (it->record->messageId == messageId)
            return it;
    }
    return rows_.end();
}

// Reuses the const search and turns its result into a mutable iterator by offset.
std::vector<MessageList::Row>::iterator MessageList::locate(const QString &messageId, qint64 seq) {
    const auto it = std::as_const(*this).locate(messageId, seq);
    return rows_.begin() + (it - rows_.cbegin());
}

// An id that is only quoted here yields no record but still reports its quotes. The record pointer
// and the position hold only until the rows change.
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
    return entry != index_.cend() && entry->present;
}

// The shared empty list gives the returned reference something to bind to for unknown ids. A
// reference to a real list is good only until the index changes.
const QList<QString> &MessageList::quotingIds(const QString &messageId) const {
    static const QList<QString> none;
    const auto entry = index_.constFind(messageId);
    return entry == index_.cend() ? none : entry->quotedBy;
}

void MessageList::indexRecord(const ImMessage &record) {
    {
        // The inner scope ends this reference before the next index_[] call, which may insert,
        // rehash and leave it dangling.
        IndexEntry &own = index_[record.messageId];
        own.present = true;
        own.seq = record.conversationSeq;
    }
    if (const auto quoted = quotedIdOf(record)) {
        IndexEntry &target = index_[*quoted];
        target.quotedBy.append(record.messageId);
        if (hasManagedQuoteImage(record))
            ++target.managedQuotes;
    }
}

// Must be given the stored copy, not its replacement, because the quote to undo is read from it.
// An entry stays while the id is present or still quoted, so removing a message does not lose
// track of who quotes it.
void MessageList::unindexRecord(const ImMessage &record) {
    const auto dropIfUnused = [this](QHash<QString, IndexEntry>::iterator it) {
        if (!it->present && it->quotedBy.isEmpty())
            index_.erase(it);
    };
    if (auto own = index_.find(record.messageId); own != index_.end()) {
        own->present = false;
        dropIfUnused(own);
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

// Equal sequences go after the existing ones: adding 5 to 3, 5, 8 places it before 8. Records at
// or beyond the last sequence are appended without a search. Indexing and reading the sequence
// come first, since the record is then moved away.
void MessageList::insertSorted(SharedMessage record) {
    indexRecord(*record);
    const qint64 seq = record->conversationSeq;
    if (rows_.empty() || rows_.back().seq <= seq) {
        rows_.push_back({seq, std::move(record)});
        return;
    }
    const auto at = std::upper_bound(rows_.begin(), rows_.end(), seq, [](qint64 s, const Row &r) { return s < r.seq; });
    rows_.insert(at, Row{seq, std::move(record)});
}

// False means either an unknown id or an equal copy. Only a changed sequence or quote needs the
// full replace.
bool MessageList::update(const SharedMessage &record) {
    const auto entry = index_.constFind(record->messageId);
    if (entry == index_.cend() || !entry->present)
        return false;
    auto it = locate(record->messageId, entry->seq);
    if (it == rows_.end() || sameRecord(it->record, record))
        return false;
    if (sameIndexing(*it->record, *record)) {
        it->record = record;
        return true;
    }
    return replace(record);
}

// The position is only a hint: rows may have shifted since the look-up, so a position out of range
// or holding another id falls back to the search by id.
bool MessageList::updateAt(qsizetype position, const SharedMessage &record) {
    if (position < 0 || position >= size())
        return update(record);
    Row &row = rows_[size_t(position)];
    if (row.record->messageId != record->messageId)
        return update(record);
    if (sameRecord(row.record, record))
        return false;
    if (sameIndexing(*row.record, *record)) {
        row.record = record;
        return true;
    }
    return replace(record);
}

// Returns true even when the copy equals the stored one, unlike update.
bool MessageList::replace(const SharedMessage &record) {
    const auto entry = index_.constFind(record->messageId);
    if (entry == index_.cend() || !entry->present)
        return false;
    auto it = locate(record->messageId, entry->seq);
    if (it == rows_.end())
        return false;
    if (sameIndexing(*it->record, *record)) {
        it->record = record;
        return true;
    }
    // Has to run before the row is overwritten, while the old quote can still be read.
    unindexRecord(*it->record);
    if (it->seq == record->conversationSeq) {
        it->record = record;
        indexRecord(*record);
    } else {
        // A new sequence moves the row: in 3, 5, 8, a record going from 5 to 9 is taken out and
        // appended after 8.
        rows_.erase(it);
        insertSorted(record);
    }
    return true;
}

void MessageList::merge(const QList<ImMessage> &incoming) {
    QList<SharedMessage> shared;
    shared.reserve(incoming.size());
    for (const ImMessage &record : incoming)
        shared.append(record);
    merge(shared);
}

// Known ids are replaced on the spot, while new ones are collected, sorted and spliced in with one
// pass, so a large batch does not shift the vector once per record.
void MessageList::merge(const QList<SharedMessage> &incoming) {
    // A replacing copy without a client id keeps the one it replaces.
    const auto keepClientId = [](SharedMessage copy, const ImMessage &replaced) {
        if (!copy->clientMessageId && replaced.clientMessageId)
            copy.edit().clientMessageId = replaced.clientMessageId;
        return copy;
    };
    std::vector<Row> added;
    // New records are not indexed until the loop ends, so findShared cannot see them; this map
    // catches repeats within the batch. It stores positions, which stay right when the vector
    // grows.
    QHash<QString, qsizetype> addedAt;
    for (const SharedMessage &record : incoming) {
        if (const SharedMessage *known = findShared(record->messageId)) {
            replace(keepClientId(record, **known));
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
    if (added.empty())
        return;
    const auto bySeq = [](const Row &a, const Row &b) { return a.seq < b.seq; };
    // Stable, so new records with equal sequences keep their batch order.
    std::stable_sort(added.begin(), added.end(), bySeq);
    // Done after repeats are resolved, so an overwritten copy leaves no quote entries, and before
    // the rows are moved out of `added`.
    for (const Row &row : added)
        indexRecord(*row.record);
    // The common tail case: with rows ending at 8, new sequences 8 and 9 are simply appended.
    if (rows_.empty() || added.front().seq >= rows_.back().seq) {
        rows_.insert(rows_.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        return;
    }
    std::vector<Row> merged;
    merged.reserve(rows_.size() + added.size());
    // On ties std::merge takes from the first range, so existing rows stay ahead of new ones, as
    // in insertSorted.
    std::merge(std::make_move_iterator(rows_.begin()), std::make_move_iterator(rows_.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(merged), bySeq);
    rows_ = std::move(merged);
}

// Unknown ids are skipped, and an id listed twice counts once because its entry is no longer
// present the second time.
qsizetype MessageList::remove(const QList<QString> &messageIds) {
    qsizetype removed = 0;
    for (const QString &id : messageIds) {
        const auto entry = index_.constFind(id);
        if (entry == index_.cend() || !entry->present)
            continue;
        auto it = locate(id, entry->seq);
        if (it == rows_.end())
            continue;
        unindexRecord(*it->record);
        rows_.erase(it);
        ++removed;
    }
    return removed;
}

// A negative count acts as 0 and empties the list. With 10 rows and a count of 3, the first 7 are
// unindexed and then erased; those still quoted by a kept row retain an index entry.
void MessageList::keepLast(qsizetype count) {
    if (count >= size())
        return;
    const auto cut = rows_.begin() + (size() - std::max<qsizetype>(count, 0));
    for (auto it = rows_.begin(); it != cut; ++it)
        unindexRecord(*it->record);
    rows_.erase(rows_.begin(), cut);
}

void MessageList::clear() {
    rows_.clear();
    index_.clear();
}

// Scans everything, since a plain list need not be sorted. Starting at 0 also means a negative
// sequence is never returned.
qint64 maxSeq(const QList<ImMessage> &records) {
    qint64 highest = 0;
    for (const ImMessage &record : records)
        highest = std::max(highest, record.conversationSeq);
    return highest;
}

// The base is normalised too: it comes back sorted and with one record per id, even when nothing
// is incoming.
QList<ImMessage> mergeMessages(const QList<ImMessage> &base, const QList<ImMessage> &incoming) {
    MessageList list(base);
    list.merge(incoming);
    QList<ImMessage> records;
    records.reserve(list.size());
    for (const ImMessage &record : list.records())
        records.append(record);
    return records;
}

} // namespace plix
