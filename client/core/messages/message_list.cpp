#include "core/messages/message_list.h"

#include <algorithm>

namespace plix {

namespace {

bool bySeq(const ImMessage &a, const ImMessage &b) { return a.conversationSeq < b.conversationSeq; }

std::optional<QString> quotedIdOf(const ImMessage &record) {
    if (record.quotedMessage)
        return record.quotedMessage->messageId;
    return record.quotedMessageId;
}

bool hasManagedQuoteImage(const ImMessage &record) {
    return record.quotedMessage && record.quotedMessage->image && record.quotedMessage->image->isManaged();
}

} // namespace

MessageList::MessageList(QList<ImMessage> records) { merge(records); }

std::vector<ImMessage>::iterator MessageList::locate(const QString &messageId, qint64 seq) {
    auto it = std::lower_bound(records_.begin(), records_.end(), seq,
                               [](const ImMessage &r, qint64 s) { return r.conversationSeq < s; });
    for (; it != records_.end() && it->conversationSeq == seq; ++it) {
        if (it->messageId == messageId)
            return it;
    }
    return records_.end();
}

const ImMessage *MessageList::find(const QString &messageId) const {
    const auto seq = seqById_.constFind(messageId);
    if (seq == seqById_.cend())
        return nullptr;
    auto it = const_cast<MessageList *>(this)->locate(messageId, *seq);
    return it == records_.end() ? nullptr : &*it;
}

void MessageList::indexRecord(const ImMessage &record) {
    seqById_.insert(record.messageId, record.conversationSeq);
    if (const auto quoted = quotedIdOf(record)) {
        quotedBy_.insert(*quoted, record.messageId);
        if (hasManagedQuoteImage(record))
            ++managedQuotes_[*quoted];
    }
}

void MessageList::unindexRecord(const ImMessage &record) {
    seqById_.remove(record.messageId);
    if (const auto quoted = quotedIdOf(record)) {
        quotedBy_.remove(*quoted, record.messageId);
        if (hasManagedQuoteImage(record)) {
            auto count = managedQuotes_.find(*quoted);
            if (count != managedQuotes_.end() && --*count <= 0)
                managedQuotes_.erase(count);
        }
    }
}

void MessageList::insertSorted(ImMessage record) {
    indexRecord(record);
    if (records_.empty() || records_.back().conversationSeq <= record.conversationSeq) {
        records_.push_back(std::move(record));
        return;
    }
    auto at = std::upper_bound(records_.begin(), records_.end(), record, bySeq);
    records_.insert(at, std::move(record));
}

bool MessageList::update(const ImMessage &record) {
    const auto seq = seqById_.constFind(record.messageId);
    if (seq == seqById_.cend())
        return false;
    auto it = locate(record.messageId, *seq);
    if (it == records_.end() || *it == record)
        return false;
    if (it->conversationSeq == record.conversationSeq && quotedIdOf(*it) == quotedIdOf(record)
        && hasManagedQuoteImage(*it) == hasManagedQuoteImage(record)) {
        *it = record;
        return true;
    }
    return replace(record);
}

bool MessageList::replace(const ImMessage &record) {
    const auto seq = seqById_.constFind(record.messageId);
    if (seq == seqById_.cend())
        return false;
    auto it = locate(record.messageId, *seq);
    if (it == records_.end())
        return false;
    if (it->conversationSeq == record.conversationSeq && quotedIdOf(*it) == quotedIdOf(record)
        && hasManagedQuoteImage(*it) == hasManagedQuoteImage(record)) {
        *it = record;
        return true;
    }
    unindexRecord(*it);
    if (it->conversationSeq == record.conversationSeq) {
        *it = record;
        indexRecord(*it);
    } else {
        records_.erase(it);
        insertSorted(record);
    }
    return true;
}

void MessageList::merge(const QList<ImMessage> &incoming) {
    std::vector<ImMessage> added;
    QHash<QString, qsizetype> addedAt;
    for (const ImMessage &record : incoming) {
        if (const ImMessage *known = find(record.messageId)) {
            ImMessage copy = record;
            if (!copy.clientMessageId)
                copy.clientMessageId = known->clientMessageId;
            replace(copy);
            continue;
        }
        // The same id twice in one batch: the later copy wins.
        if (const auto at = addedAt.constFind(record.messageId); at != addedAt.cend()) {
            ImMessage &earlier = added[size_t(*at)];
            ImMessage copy = record;
            if (!copy.clientMessageId)
                copy.clientMessageId = earlier.clientMessageId;
            earlier = std::move(copy);
            continue;
        }
        addedAt.insert(record.messageId, qsizetype(added.size()));
        added.push_back(record);
    }
    if (added.empty())
        return;
    std::stable_sort(added.begin(), added.end(), bySeq);
    if (records_.empty() || added.front().conversationSeq >= records_.back().conversationSeq) {
        for (ImMessage &record : added) {
            indexRecord(record);
            records_.push_back(std::move(record));
        }
        return;
    }
    std::vector<ImMessage> merged;
    merged.reserve(records_.size() + added.size());
    std::merge(std::make_move_iterator(records_.begin()), std::make_move_iterator(records_.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(merged), bySeq);
    records_ = std::move(merged);
    rebuildIndex();
}

qsizetype MessageList::remove(const QList<QString> &messageIds) {
    qsizetype removed = 0;
    for (const QString &id : messageIds) {
        const auto seq = seqById_.constFind(id);
        if (seq == seqById_.cend())
            continue;
        auto it = locate(id, *seq);
        if (it == records_.end())
            continue;
        unindexRecord(*it);
        records_.erase(it);
        ++removed;
    }
    return removed;
}

void MessageList::keepLast(qsizetype count) {
    if (count >= size())
        return;
    const auto cut = records_.begin() + (size() - std::max<qsizetype>(count, 0));
    for (auto it = records_.begin(); it != cut; ++it)
        unindexRecord(*it);
    records_.erase(records_.begin(), cut);
}

void MessageList::clear() {
    records_.clear();
    seqById_.clear();
    quotedBy_.clear();
    managedQuotes_.clear();
}

void MessageList::rebuildIndex() {
    seqById_.clear();
    quotedBy_.clear();
    managedQuotes_.clear();
    seqById_.reserve(qsizetype(records_.size()));
    for (const ImMessage &record : records_)
        indexRecord(record);
}

qint64 maxSeq(const QList<ImMessage> &records) {
    qint64 highest = 0;
    for (const ImMessage &record : records)
        highest = std::max(highest, record.conversationSeq);
    return highest;
}

QList<ImMessage> mergeMessages(const QList<ImMessage> &base, const QList<ImMessage> &incoming) {
    MessageList list(base);
    list.merge(incoming);
    return QList<ImMessage>(list.records().begin(), list.records().end());
}

} // namespace plix
