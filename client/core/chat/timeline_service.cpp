/*
 * Forwards each timeline call to the matching group of the IM API and awaits its answer. Arguments
 * pass straight through with no retry or error mapping, so an exception from the API reaches
 * whoever awaits the returned task.
 */
#include "core/chat/timeline_service.h"

#include "core/im/im_api.h"

namespace plix {

// Parameters are taken by value so that they live in the coroutine frame; a reference could dangle
// if the caller returned while the request was still waiting.
QCoro::Task<ImMessagePageAnswer> ImTimelineService::fetchMessages(QString conversationId, ImMessageFetch fetch,
                                                                  AbortSignal signal) {
    auto call = api_.messages.fetchMessages(std::move(conversationId), std::move(fetch), std::move(signal));
    co_return co_await std::move(call);
}

// aroundSeq and limit go through as given, with no clamping here.
QCoro::Task<ImMessageAroundAnswer> ImTimelineService::fetchAround(QString conversationId, qint64 aroundSeq, int limit,
                                                                  AbortSignal signal) {
    auto call = api_.messages.fetchMessagesAround(std::move(conversationId), aroundSeq, limit, std::move(signal));
    co_return co_await std::move(call);
}

// A missing beforeSeq stays nullopt on its way to the API and is not replaced by a number.
QCoro::Task<ImMessagePageAnswer> ImTimelineService::search(QString conversationId, QString keyword,
                                                           std::optional<qint64> beforeSeq, int limit,
                                                           AbortSignal signal) {
    auto call = api_.messages.searchMessages(std::move(conversationId), std::move(keyword), beforeSeq, limit,
                                             std::move(signal));
    co_return co_await std::move(call);
}

QCoro::Task<ImParticipantList> ImTimelineService::participants(QString conversationId, AbortSignal signal) {
    auto call = api_.participants.listParticipants(std::move(conversationId), std::move(signal));
    co_return co_await std::move(call);
}

// Yields no value: finishing without an exception is the only sign of success.
QCoro::Task<> ImTimelineService::markRead(QString conversationId, ImMarkRead mark, AbortSignal signal) {
    auto call = api_.conversations.markRead(std::move(conversationId), std::move(mark), std::move(signal));
    co_await std::move(call);
}

QCoro::Task<QList<ImMediaItem>> ImTimelineService::fetchMedia(QString conversationId, QStringList messageIds,
                                                              AbortSignal signal) {
    auto call = api_.messages.fetchMessageMedia(std::move(conversationId), std::move(messageIds), std::move(signal));
    co_return co_await std::move(call);
}

} // namespace plix
