#pragma once

// One list of a conversation cache: records ascending by conversationSeq,
// indexed by message id and by the id each record quotes, so that a merge into
// a long conversation touches only the records it concerns.

#include "core/messages/message_record.h"

#include <QtCore/QHash>
#include <QtCore/QMultiHash>

#include <vector>

namespace plix {

class MessageList {
public:
    MessageList() = default;
    explicit MessageList(QList<ImMessage> records);

    const std::vector<ImMessage> &records() const { return records_; }
    qsizetype size() const { return qsizetype(records_.size()); }
    bool isEmpty() const { return records_.empty(); }

    const ImMessage *find(const QString &messageId) const;
    bool contains(const QString &messageId) const { return seqById_.contains(messageId); }

    // Ids of the records here that quote `messageId`.
    QList<QString> quotingIds(const QString &messageId) const { return quotedBy_.values(messageId); }
    // Whether a record here quotes `messageId` with a managed image.
    bool quotesWithManagedImage(const QString &messageId) const { return managedQuotes_.contains(messageId); }

    // Replaces the record with the same id; false when there is none.
    bool replace(const ImMessage &record);
    // Replaces the record with the same id when it differs; true when it changed.
    bool update(const ImMessage &record);
    // One record per id, incoming replacing known ones (keeping their
    // clientMessageId when the incoming copy has none), ascending by sequence.
    void merge(const QList<ImMessage> &incoming);
    // Removes the records with these ids; returns how many were removed.
    qsizetype remove(const QList<QString> &messageIds);
    // Keeps the last `count` records.
    void keepLast(qsizetype count);
    void clear();

    // The highest sequence, 0 when empty.
    qint64 maxSeq() const { return records_.empty() ? 0 : records_.back().conversationSeq; }

private:
    std::vector<ImMessage>::iterator locate(const QString &messageId, qint64 seq);
    void indexRecord(const ImMessage &record);
    void unindexRecord(const ImMessage &record);
    void insertSorted(ImMessage record);
    void rebuildIndex();

    std::vector<ImMessage> records_;
    QHash<QString, qint64> seqById_;
    QMultiHash<QString, QString> quotedBy_;
    QHash<QString, int> managedQuotes_;
};

// The highest conversationSeq of `records`, 0 for none.
qint64 maxSeq(const QList<ImMessage> &records);

// The list form of MessageList::merge.
QList<ImMessage> mergeMessages(const QList<ImMessage> &base, const QList<ImMessage> &incoming);

} // namespace plix
