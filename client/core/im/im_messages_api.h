#pragma once

#include "core/async/abort_signal.h"
#include "core/im/im_requests.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace plix {

class HttpClient;

// Watches message reads (the card synchroniser sees card messages this way):
// beginRead is called before each read, and the completion it returns gets the
// records of a successful one.
class MessageReadObserver {
public:
    virtual ~MessageReadObserver() = default;
    using Completion = std::function<void(const QList<ImMessage> &records)>;
    virtual Completion beginRead(const QStringList &conversationIds) = 0;
};

struct ImMessagePageAnswer {
    QList<ImMessage> items;
    std::optional<QString> nextCursor;
    std::optional<bool> hasMore;
};

struct ImMessageAroundAnswer {
    QList<ImMessage> items;
    bool hasMoreBefore = false;
    bool hasMoreAfter = false;
};

// Reading messages: pages, windows, batch pulls over many conversations,
// media and search. Reads report to `reads` when one is given.
class ImMessagesApi {
public:
    explicit ImMessagesApi(HttpClient &http, MessageReadObserver *reads = nullptr) : http_(http), reads_(reads) {}

    QCoro::Task<ImMessagePageAnswer> fetchMessages(QString conversationId, ImMessageFetch fetch,
                                                   AbortSignal signal = {});
    QCoro::Task<ImMessageAroundAnswer> fetchMessagesAround(QString conversationId, qint64 aroundSeq, int limit,
                                                           AbortSignal signal = {});
    // Valid results are kept; a malformed one with an id becomes status "ERROR".
    QCoro::Task<QList<ImBatchPullResult>> batchPullMessages(ImBatchPullRequest request, AbortSignal signal = {});
    QCoro::Task<QList<ImMediaItem>> fetchMessageMedia(QString conversationId, QStringList messageIds,
                                                      AbortSignal signal = {});
    QCoro::Task<ImMessagePageAnswer> searchMessages(QString conversationId, QString keyword,
                                                    std::optional<qint64> beforeSeq, std::optional<int> limit,
                                                    AbortSignal signal = {});

private:
    MessageReadObserver::Completion begin(const QStringList &conversationIds) const;

    HttpClient &http_;
    MessageReadObserver *reads_;
};

} // namespace plix
