/*
 * Builds message records with predictable ids and fakes the timeline service. Page, around and
 * search requests are queued with a Deferred that shares its state with the waiting coroutine, so
 * settling the queued copy lets that request finish. Participant requests do this only while
 * holdParticipants is set; read marks and media requests are recorded and finish at once.
 */
#pragma once

// Records and a timeline service whose every call waits until the test
// answers it, so tests decide the order in which answers arrive.

#include "core/async/deferred.h"
#include "core/chat/timeline_service.h"
#include "core/env/api_response.h"

#include <QtCore/QJsonObject>

#include <deque>
#include <memory>

namespace plix::test {

// The id is made of conversation and sequence, so tests can name a message without holding the
// record: "c-1" and 15 give m-c-1-15. An empty text becomes "message 15", and payload and preview
// get the same words.
inline ImMessage textRecord(const QString &conversationId, qint64 seq, const QString &sender = QStringLiteral("p-them"),
                            const QString &text = {}) {
    ImMessage record;
    record.messageId = QStringLiteral("m-%1-%2").arg(conversationId).arg(seq);
    record.conversationId = conversationId;
    record.conversationSeq = seq;
    record.messageType = QStringLiteral("TEXT");
    record.senderParticipantId = sender;
    record.currentVersion = 1;
    record.displayStatus = DisplayStatus::Normal;
    const QString shown = text.isEmpty() ? QStringLiteral("message %1").arg(seq) : text;
    record.displayPayload = QJsonObject{{QStringLiteral("text"), shown}};
    record.displayTextPreview = shown;
    return record;
}

// Both ends are included, so 11 to 350 gives 340 records; from above to gives none.
inline QList<ImMessage> textRecords(const QString &conversationId, qint64 from, qint64 to) {
    QList<ImMessage> out;
    for (qint64 seq = from; seq <= to; ++seq)
        out << textRecord(conversationId, seq);
    return out;
}

// A refusal with status 403, wrapped so that it can be handed straight to failPage().
inline std::exception_ptr denial(double code = 43101) {
    return std::make_exception_ptr(ApiResponseError(code, QStringLiteral("no access"), {}, 403));
}

class FakeTimelineService final : public TimelineService {
public:
    struct PageCall {
        QString conversationId;
        ImMessageFetch fetch;
        Deferred<ImMessagePageAnswer> answer;
    };
    struct AroundCall {
        qint64 seq = 0;
        int limit = 0;
        Deferred<ImMessageAroundAnswer> answer;
    };
    struct SearchCall {
        QString keyword;
        std::optional<qint64> beforeSeq;
        Deferred<ImMessagePageAnswer> answer;
    };

    std::deque<PageCall> pages;
    std::deque<AroundCall> arounds;
    std::deque<SearchCall> searches;
    std::deque<QStringList> mediaCalls;
    QList<ImMediaItem> mediaAnswer;
    QList<ImMarkRead> reads;
    int participantCalls = 0;
    QString myParticipantId = QStringLiteral("p-me");
    // Held, participant requests wait for answerParticipants().
    bool holdParticipants = false;
    std::deque<Deferred<ImParticipantList>> participantAnswers;

    // A request must be waiting, since front() on an empty deque is undefined. The entry leaves
    // the queue before it is resolved, so a request made by the code that wakes up can't be
    // mistaken for this one.
    void answerParticipants() {
        Deferred<ImParticipantList> answer = std::move(participantAnswers.front());
        participantAnswers.pop_front();
        answer.resolve(ImParticipantList{myParticipantId, {}});
    }

    // Answers the oldest open page request.
    void answerPage(QList<ImMessage> items, bool hasMore = false) {
        PageCall call = std::move(pages.front());
        pages.pop_front();
        call.answer.resolve(ImMessagePageAnswer{std::move(items), std::nullopt, hasMore});
    }
    // Fails the oldest open page request; as with answerPage(), one must be waiting.
    void failPage(std::exception_ptr error) {
        PageCall call = std::move(pages.front());
        pages.pop_front();
        call.answer.reject(std::move(error));
    }

    // A QCoro task runs at once up to its first suspension, so the request is already in pages
    // when the caller gets the task back. The arguments are taken by value because the coroutine
    // outlives the call that started it.
    QCoro::Task<ImMessagePageAnswer> fetchMessages(QString conversationId, ImMessageFetch fetch,
                                                   AbortSignal signal) override {
        Deferred<ImMessagePageAnswer> answer;
        pages.push_back({conversationId, fetch, answer});
        auto wait = answer.wait(signal);
        co_return co_await std::move(wait);
    }
    QCoro::Task<ImMessageAroundAnswer> fetchAround(QString, qint64 aroundSeq, int limit, AbortSignal signal) override {
        Deferred<ImMessageAroundAnswer> answer;
        arounds.push_back({aroundSeq, limit, answer});
        auto wait = answer.wait(signal);
        co_return co_await std::move(wait);
    }
    QCoro::Task<ImMessagePageAnswer> search(QString, QString keyword, std::optional<qint64> beforeSeq, int,
                                            AbortSignal signal) override {
        Deferred<ImMessagePageAnswer> answer;
        searches.push_back({keyword, beforeSeq, answer});
        auto wait = answer.wait(signal);
        co_return co_await std::move(wait);
    }
    QCoro::Task<ImParticipantList> participants(QString, AbortSignal signal) override {
        ++participantCalls;
        // The call is counted before this choice, so participantCalls includes requests answered
        // at once.
        if (!holdParticipants)
            co_return ImParticipantList{myParticipantId, {}};
        Deferred<ImParticipantList> answer;
        participantAnswers.push_back(answer);
        auto wait = answer.wait(signal);
        co_return co_await std::move(wait);
    }
    QCoro::Task<> markRead(QString, ImMarkRead mark, AbortSignal) override {
        reads << mark;
        co_return;
    }
    // Gives back mediaAnswer whatever ids were asked for; it is empty unless a test fills it.
    QCoro::Task<QList<ImMediaItem>> fetchMedia(QString, QStringList messageIds, AbortSignal) override {
        mediaCalls.push_back(messageIds);
        co_return mediaAnswer;
    }
};

} // namespace plix::test
