/*
 * Reads messages over HTTP and reports some of those reads to an optional observer. Page, window
 * and batch reads follow one order: begin announces the conversation ids, the request is made and
 * awaited, finish hands over the records, and the answer is returned. If the await throws, finish
 * is never reached and the completion is dropped uncalled. Media and search requests skip the
 * observer.
 */
#include "core/im/im_messages_api.h"

#include "core/im/im_call.h"
#include "core/im/im_readers.h"
#include "core/messages/message_schema.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// JSON numbers are doubles here, which hold whole numbers exactly up to 2^53. A missing value
// becomes a JSON null, so the key stays in the query list.
QJsonValue optionalNumber(const std::optional<qint64> &value) {
    return value ? QJsonValue(double(*value)) : QJsonValue();
}

QJsonValue optionalString(const std::optional<QString> &value) {
    return value ? QJsonValue(*value) : QJsonValue();
}

QueryParams fetchQuery(const ImMessageFetch &fetch) {
    return {{u"afterSeq"_s, optionalNumber(fetch.afterSeq)},
            {u"beforeSeq"_s, optionalNumber(fetch.beforeSeq)},
            {u"limit"_s, fetch.limit ? QJsonValue(*fetch.limit) : QJsonValue()},
            {u"endpointId"_s, optionalString(fetch.endpointId)}};
}

ImMessagePageAnswer toPageAnswer(ImMessagePage page) {
    return {std::move(page.items), std::move(page.nextCursor), page.hasMore};
}

// The completion is empty when there is no observer, and calling an empty std::function would
// throw, hence the test.
void finish(const MessageReadObserver::Completion &done, const QList<ImMessage> &records) {
    if (done)
        done(records);
}

} // namespace

MessageReadObserver::Completion ImMessagesApi::begin(const QStringList &conversationIds) const {
    return reads_ ? reads_->beginRead(conversationIds) : MessageReadObserver::Completion();
}

QCoro::Task<ImMessagePageAnswer> ImMessagesApi::fetchMessages(QString conversationId, ImMessageFetch fetch,
                                                              AbortSignal signal) {
    const QString path = im::conversationPath(conversationId, u"/messages");
    // Must come before the request is made, so that the observer knows of the read before any
    // answer can arrive.
    const auto done = begin({conversationId});
    auto call = im::answer(http_.get(path, im::options(std::move(signal), std::nullopt, fetchQuery(fetch))),
                           readImMessagePage);
    ImMessagePage page = co_await std::move(call);
    // Runs before the page is moved into the answer; after the move the list would no longer hold
    // the records. The observer gets a reference valid only during this call.
    finish(done, page.items);
    co_return toPageAnswer(std::move(page));
}

QCoro::Task<ImMessageAroundAnswer> ImMessagesApi::fetchMessagesAround(QString conversationId, qint64 aroundSeq,
                                                                      int limit, AbortSignal signal) {
    const QString path = im::conversationPath(conversationId, u"/messages/around");
    const auto done = begin({conversationId});
    // Both parameters are plain values, so unlike in fetchMessages neither can be left unset.
    auto call = im::answer(http_.get(path, im::options(std::move(signal), std::nullopt,
                                                       {{u"aroundSeq"_s, double(aroundSeq)}, {u"limit"_s, limit}})),
                           readImMessageAroundPage);
    ImMessageAroundPage page = co_await std::move(call);
    finish(done, page.items);
    co_return ImMessageAroundAnswer{std::move(page.items), page.hasMoreBefore, page.hasMoreAfter};
}

QCoro::Task<QList<ImBatchPullResult>> ImMessagesApi::batchPullMessages(ImBatchPullRequest request,
                                                                       AbortSignal signal) {
    // Ids are collected in request order and duplicates are kept, so the observer may see one
    // conversation twice.
    QStringList ids;
    for (const ImBatchPullItem &item : request.items)
        ids.append(item.conversationId);
    const auto done = begin(ids);
    auto call = im::answer(http_.post(u"/api/im/messages/batch-pull"_s,
                                      im::options(std::move(signal), writeBatchPullRequest(request))),
                           readImBatchPullResults);
    QList<ImBatchPullResult> results = co_await std::move(call);
    QList<ImMessage> records;
    for (const ImBatchPullResult &result : results) {
        // Only results with status "OK" feed the observer, while the caller gets them all. If two
        // OK results hold 2 and 3 records and a third is "ERROR", the observer receives 5 records
        // in one call and the caller receives 3 results. With no OK result the observer still gets
        // its call, with an empty list.
        if (result.status == u"OK"_s)
            records.append(result.items);
    }
    finish(done, records);
    co_return results;
}

QCoro::Task<QList<ImMediaItem>> ImMessagesApi::fetchMessageMedia(QString conversationId, QStringList messageIds,
                                                                 AbortSignal signal) {
    return im::answer(http_.post(im::conversationPath(conversationId, u"/messages/media"),
                                 im::options(std::move(signal), writeMessageMediaRequest(std::move(messageIds)))),
                      readImMessageMediaItems);
}

// Shares the page reader with fetchMessages but calls neither begin nor finish, so search hits do
// not reach the observer.
QCoro::Task<ImMessagePageAnswer> ImMessagesApi::searchMessages(QString conversationId, QString keyword,
                                                               std::optional<qint64> beforeSeq,
                                                               std::optional<int> limit, AbortSignal signal) {
    const QueryParams query{{u"keyword"_s, keyword},
                            {u"beforeSeq"_s, optionalNumber(beforeSeq)},
                            {u"limit"_s, limit ? QJsonValue(*limit) : QJsonValue()}};
    auto call = im::answer(http_.get(im::conversationPath(conversationId, u"/messages/search"),
                                     im::options(std::move(signal), std::nullopt, query)),
                           readImMessagePage);
    co_return toPageAnswer(co_await std::move(call));
}

} // namespace plix
