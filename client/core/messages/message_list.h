#pragma once

// One list of a conversation cache: records ascending by conversationSeq,
// indexed by message id and by the id each record quotes, so that a merge into
// a long conversation touches only the records it concerns.

#include "core/messages/message_record.h"

#include <QtCore/QHash>

#include <vector>

namespace plix {

class MessageList {
    struct Row {
        qint64 seq;
        SharedMessage record;
    };

public:
    MessageList() = default;
    explicit MessageList(const QList<ImMessage> &records);

    // The records, ascending by sequence, for range-for.
    class Records {
    public:
        class Iterator {
        public:
            explicit Iterator(const Row *row) : row_(row) {}
            const ImMessage &operator*() const { return *row_->record; }
            Iterator &operator++() {
                ++row_;
                return *this;
            }
            bool operator==(const Iterator &) const = default;

        private:
            const Row *row_;
        };
        Records(const Row *begin, const Row *end) : begin_(begin), end_(end) {}
        Iterator begin() const { return Iterator(begin_); }
        Iterator end() const { return Iterator(end_); }

    private:
        const Row *begin_;
        const Row *end_;
    };
    Records records() const { return {rows_.data(), rows_.data() + rows_.size()}; }
    qsizetype size() const { return qsizetype(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }

    const ImMessage *find(const QString &messageId) const;
    const SharedMessage *findShared(const QString &messageId) const;
    bool contains(const QString &messageId) const;

    // What this list knows of one id, from a single index look-up.
    struct Lookup {
        const SharedMessage *record = nullptr;
        // Where the record is, a hint for updateAt.
        qsizetype position = -1;
        // Some record here quotes the id.
        bool quoted = false;
        // Some record here quotes the id with a managed image.
        bool quotedWithManagedImage = false;
    };
    Lookup lookup(const QString &messageId) const;

    // Ids of the records here that quote `messageId`.
    const QList<QString> &quotingIds(const QString &messageId) const;
    bool quotesWithManagedImage(const QString &messageId) const { return lookup(messageId).quotedWithManagedImage; }

    // Replaces the record with the same id; false when there is none.
    bool replace(const SharedMessage &record);
    bool replace(const ImMessage &record) { return replace(SharedMessage(record)); }
    // Replaces the record with the same id when it differs; true when it changed.
    bool update(const SharedMessage &record);
    // The same, starting at `position` (from lookup) when the record is still there.
    bool updateAt(qsizetype position, const SharedMessage &record);
    // One record per id, incoming replacing known ones (keeping their
    // clientMessageId when the incoming copy has none), ascending by sequence.
    void merge(const QList<SharedMessage> &incoming);
    void merge(const QList<ImMessage> &incoming);
    // Removes the records with these ids; returns how many were removed.
    qsizetype remove(const QList<QString> &messageIds);
    // Keeps the last `count` records.
    void keepLast(qsizetype count);
    void clear();

    // The highest sequence, 0 when empty.
    qint64 maxSeq() const { return rows_.empty() ? 0 : rows_.back().seq; }

private:
    // One entry per id that is here or quoted from here.
    struct IndexEntry {
        bool present = false;
        qint64 seq = 0;
        QList<QString> quotedBy;
        int managedQuotes = 0;
    };

    std::vector<Row>::const_iterator locate(const QString &messageId, qint64 seq) const;
    std::vector<Row>::iterator locate(const QString &messageId, qint64 seq);
    void indexRecord(const ImMessage &record);
    void unindexRecord(const ImMessage &record);
    void insertSorted(SharedMessage record);

    std::vector<Row> rows_;
    QHash<QString, IndexEntry> index_;
};

// The highest conversationSeq of `records`, 0 for none.
qint64 maxSeq(const QList<ImMessage> &records);

// The list form of MessageList::merge.
QList<ImMessage> mergeMessages(const QList<ImMessage> &base, const QList<ImMessage> &incoming);

} // namespace plix
