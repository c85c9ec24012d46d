/*
 * Declares an abstract set of coroutine calls and an implementation that holds a reference to an
 * ImApi. Code written against the abstract type awaits the returned tasks. Each call carries its
 * own AbortSignal, and the implementation keeps nothing between calls.
 */
#pragma once

// The service calls the timeline makes, as one narrow interface so that the
// timeline's rules can be tested over canned answers. ImTimelineService is the
// real one over the IM API.

#include "core/async/abort_signal.h"
#include "core/im/im_messages_api.h"
#include "core/im/im_records.h"
#include "core/im/im_requests.h"

#include <QCoro/QCoroTask>

namespace plix {

// A forward declaration is enough because only a reference is stored here.
struct ImApi;

class TimelineService {
public:
    // Virtual, so deleting an implementation through a TimelineService pointer runs the right
    // destructor.
    virtual ~TimelineService() = default;
    // Passing by value is part of the contract: an implementation written as a coroutine can
    // suspend and resume after the caller's own strings are gone.
    virtual QCoro::Task<ImMessagePageAnswer> fetchMessages(QString conversationId, ImMessageFetch fetch,
                                                           AbortSignal signal) = 0;
    virtual QCoro::Task<ImMessageAroundAnswer> fetchAround(QString conversationId, qint64 aroundSeq, int limit,
                                                           AbortSignal signal) = 0;
    // A search without an upper bound is expressed as nullopt, not as a special number such as 0.
    virtual QCoro::Task<ImMessagePageAnswer> search(QString conversationId, QString keyword,
                                                    std::optional<qint64> beforeSeq, int limit,
                                                    AbortSignal signal) = 0;
    virtual QCoro::Task<ImParticipantList> participants(QString conversationId, AbortSignal signal) = 0;
    // With no answer value, a failure can only surface as an exception from the awaited task.
    virtual QCoro::Task<> markRead(QString conversationId, ImMarkRead mark, AbortSignal signal) = 0;
    virtual QCoro::Task<QList<ImMediaItem>> fetchMedia(QString conversationId, QStringList messageIds,
                                                       AbortSignal signal) = 0;
};

class ImTimelineService final : public TimelineService {
public:
    // `api` must outlive the calls.
    explicit ImTimelineService(ImApi &api) : api_(api) {}

    QCoro::Task<ImMessagePageAnswer> fetchMessages(QString conversationId, ImMessageFetch fetch,
                                                   AbortSignal signal) override;
    QCoro::Task<ImMessageAroundAnswer> fetchAround(QString conversationId, qint64 aroundSeq, int limit,
                                                   AbortSignal signal) override;
    QCoro::Task<ImMessagePageAnswer> search(QString conversationId, QString keyword, std::optional<qint64> beforeSeq,
                                            int limit, AbortSignal signal) override;
    QCoro::Task<ImParticipantList> participants(QString conversationId, AbortSignal signal) override;
    QCoro::Task<> markRead(QString conversationId, ImMarkRead mark, AbortSignal signal) override;
    QCoro::Task<QList<ImMediaItem>> fetchMedia(QString conversationId, QStringList messageIds,
                                               AbortSignal signal) override;

private:
    // Not owned, and fixed at construction.
    ImApi &api_;
};

} // namespace plix
