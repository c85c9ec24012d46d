#pragma once

// One list of a conversation cache: records ascending by conversationSeq,
// indexed by message id and by the id each record quotes, so that a merge into
// a long conversation touches only the records it concerns. Local echoes of
// sends sit after them until the service's copy takes their row. Every change
// is told to an observer as row operations, so a list model follows it
// without resets.

#include "core/messages/message_changes.h"
#include "core/messages/message_record.h"
#include "core/messages/message_row_observer.h"

#include <QtCore/QHash>

#include <limits>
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
    // A copy is not observed.
    MessageList(const MessageList &) = default;
    MessageList(MessageList &&) = default;
    // Keeps this list's observer, told that every row went and the new ones came.
    MessageList &operator=(MessageList other);

    // Told of every change from now on; null stops it.
    void setObserver(MessageRowObserver *observer) { observer_.observer = observer; }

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
    const ImMessage &at(qsizetype row) const { return *rows_[size_t(row)].record; }
    const SharedMessage &sharedAt(qsizetype row) const { return rows_[size_t(row)].record; }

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
    // A new record carrying the clientMessageId of a local echo takes the
    // echo's row (moving it to its sequence); a known one makes the echo go.
    void merge(const QList<SharedMessage> &incoming);
    void merge(const QList<ImMessage> &incoming);
    // A local echo of a send: after every numbered record and earlier echoes,
    // whatever its sequence, until the service's copy arrives in a merge. A
    // later copy with the echo's own id updates it in place.
    void addPending(const SharedMessage &record);
    // Removes the records with these ids; returns how many were removed.
    qsizetype remove(const QList<QString> &messageIds);
    // Keeps the last `count` records.
    void keepLast(qsizetype count);
    void clear();

    // The highest sequence of a record from the service, 0 when there is none.
    qint64 maxSeq() const;

private:
    // The sort key of local echoes: above every sequence the service can send.
    static constexpr qint64 kPendingSeq = std::numeric_limits<qint64>::max();

    struct Observed {
        MessageRowObserver *observer = nullptr;
        Observed() = default;
        Observed(const Observed &) {}
        Observed &operator=(const Observed &) = delete;
    };

    // One entry per id that is here or quoted from here.
    struct IndexEntry {
        bool present = false;
        qint64 seq = 0;
        QList<QString> quotedBy;
        int managedQuotes = 0;
    };

    std::vector<Row>::const_iterator locate(const QString &messageId, qint64 seq) const;
    void indexRecord(const ImMessage &record, qint64 seq);
    void unindexRecord(const ImMessage &record, qint64 seq);
    // A known record's sort key stays that of an echo while it is one.
    qint64 seqFor(qsizetype row, const ImMessage &record) const;
    MessageChanges changesOf(qsizetype row, const SharedMessage &record) const;
    bool updateRow(qsizetype row, const SharedMessage &record);
    // Puts `record` into `row`, moving the row when its key changes.
    void replaceRow(qsizetype row, SharedMessage record, qint64 seq, MessageChanges changes);
    void moveRow(qsizetype from, qsizetype to);
    void insertRows(qsizetype at, std::vector<Row>::iterator first, std::vector<Row>::iterator last);
    void removeRow(qsizetype row);
    bool takeEchoRow(const SharedMessage &record);
    void dropEchoOf(const ImMessage &record);

    std::vector<Row> rows_;
    QHash<QString, IndexEntry> index_;
    // Client id -> message id of the local echoes.
    QHash<QString, QString> echoes_;
    Observed observer_;
};

// The highest conversationSeq of `records`, 0 for none.
qint64 maxSeq(const QList<ImMessage> &records);

// The list form of MessageList::merge.
QList<ImMessage> mergeMessages(const QList<ImMessage> &base, const QList<ImMessage> &incoming);

} // namespace plix
