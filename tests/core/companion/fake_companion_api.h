/*
 * Plays the companion service for tests, answering from public fields that a test sets and reads
 * directly. A call first adds its line to `calls`, then waits out the hold, and only after that
 * looks at or changes the state, so a held call is already recorded while nothing has changed yet.
 * Messages live in `stored` in ascending sequence, and the last sequence drives paging, clearing
 * and numbering. The unread count is a plain field, not worked out from the messages.
 */
#pragma once

// An in-memory companion conversation behind the CompanionApi interface:
// messages by sequence, the service's watermarks, and optional holds so a
// test can switch accounts while a call is open.

#include "core/async/deferred.h"
#include "core/companion/companion_api.h"
#include "core/env/api_response.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>

namespace plix::test {

class FakeCompanionApi final : public CompanionApi {
public:
    QString conversationId = QStringLiteral("bo-1");
    QString owner = QStringLiteral("p-owner");
    QString agent = QStringLiteral("p-agent");
    QList<CompanionMessage> stored;
    qint64 unread = 0;
    qint64 lastReadSeq = 0;
    qint64 clearedBeforeSeq = 0;
    qint64 acked = 0;
    QString level = QStringLiteral("ALL");
    qint64 version = 1;
    bool unavailable = false;
    // Runs after the hold and the `unavailable` check. If it returns without throwing, the summary
    // is answered as usual.
    std::function<void()> failConversation; // throws to fail the probe
    // When false, a new message is still stored but the answer leaves `message` at its default. A
    // repeated client id gets the stored message either way.
    bool sendAnswersMessage = true;
    // Used by conversation() alone: messages() keeps reporting top(), so a test can make the two
    // disagree.
    std::optional<qint64> highWatermarkOverride;
    QStringList rejectedEndpoints; // sends through these fail as an unknown endpoint
    QStringList calls; // "conversation", "messages after=5", "ack 7", ...
    // While set, every call waits for it.
    std::optional<Deferred<>> hold;

    qint64 top() const { return stored.isEmpty() ? 0 : stored.last().conversationSeq; }

    CompanionMessage add(QString sender, QString text, bool eligible = true,
                         std::optional<QString> clientId = std::nullopt) {
        CompanionMessage m;
        m.conversationSeq = top() + 1;
        m.messageId = QStringLiteral("m") + QString::number(m.conversationSeq);
        m.conversationId = conversationId;
        m.senderParticipantId = sender;
        m.text = text;
        m.clientMessageId = clientId;
        m.notificationEligible = eligible;
        stored.append(m);
        return m;
    }
    void addMany(int count) {
        for (int i = 0; i < count; ++i)
            add(agent, QStringLiteral("hello"));
    }

    QCoro::Task<std::optional<CompanionSummary>> conversation(AbortSignal signal) override {
        calls << QStringLiteral("conversation");
        co_await waitHold(signal);
        if (unavailable)
            throw BigOctopusUnavailableError();
        if (failConversation)
            failConversation();
        CompanionSummary s;
        s.conversationId = conversationId;
        s.myParticipantId = owner;
        s.participants = {{owner, CompanionParticipantType::NaturalUser, CompanionRole::Owner, std::nullopt},
                          {agent, CompanionParticipantType::AiAgent, CompanionRole::Member, std::nullopt}};
        s.unreadCount = unread;
        s.lastReadSeq = lastReadSeq;
        s.highWatermark = highWatermarkOverride.value_or(top());
        s.clearedBeforeSeq = clearedBeforeSeq;
        s.notificationLevel = level;
        s.settingsVersion = version;
        co_return s;
    }

    QCoro::Task<CompanionPage> messages(CompanionPageQuery query, AbortSignal signal) override {
        calls << (query.afterSeq   ? QStringLiteral("messages after=%1").arg(*query.afterSeq)
                  : query.beforeSeq ? QStringLiteral("messages before=%1").arg(*query.beforeSeq)
                                    : QStringLiteral("messages latest"));
        co_await waitHold(signal);
        CompanionPage page;
        page.clearedBeforeSeq = clearedBeforeSeq;
        page.highWatermark = top();
        QList<CompanionMessage> visible;
        for (const auto &m : stored) {
            // The cleared mark is inclusive: with 5, messages 1 to 5 are hidden and 6 is the first
            // one left.
            if (m.conversationSeq > clearedBeforeSeq)
                visible.append(m);
        }
        // Forward paging takes the oldest messages past the cursor. With 10 stored, after=3 and
        // limit 4 gives 4 to 7; 7 is below top(), so there is more. An empty page says there is no
        // more and leaves nextAfterSeq alone.
        if (query.afterSeq) {
            for (const auto &m : visible) {
                if (m.conversationSeq > *query.afterSeq && page.items.size() < query.limit)
                    page.items.append(m);
            }
            page.hasMore = !page.items.isEmpty() && page.items.last().conversationSeq < top();
            if (!page.items.isEmpty())
                page.nextAfterSeq = page.items.last().conversationSeq;
        } else {
            // With no cursor, the bound sits one past the newest message, so the latest page and
            // an older page share this path.
            const qint64 below = query.beforeSeq.value_or(top() + 1);
            QList<CompanionMessage> older;
            for (const auto &m : visible) {
                if (m.conversationSeq < below)
                    older.append(m);
            }
            // Keeps the newest `limit` of them, still oldest first: 10 older with limit 4 starts
            // at index 6. The max keeps the start at 0 when fewer than `limit` are left.
            page.items = older.mid(std::max<qsizetype>(0, older.size() - query.limit));
            page.hasMore = older.size() > query.limit;
        }
        co_return page;
    }

    QCoro::Task<CompanionSendAnswer> send(QString clientMessageId, QString endpointId, QString text,
                                          AbortSignal signal) override {
        calls << QStringLiteral("send ") + clientMessageId + QStringLiteral(" via ") + endpointId;
        co_await waitHold(signal);
        // Checked before the search for a duplicate, so a repeat of a stored client id also fails
        // through a rejected endpoint.
        if (rejectedEndpoints.contains(endpointId))
            throw ApiResponseError(400, QStringLiteral("Unknown sending endpoint."), {}, 400);
        CompanionSendAnswer answer;
        for (const auto &m : stored) {
            // Messages added without a client id hold nullopt, which equals no string, so they are
            // never taken for a repeat.
            if (m.clientMessageId == clientMessageId) {
                answer.deduplicated = true;
                answer.message = m;
                co_return answer;
            }
        }
        const CompanionMessage m = add(owner, text, false, clientMessageId);
        if (sendAnswersMessage)
            answer.message = m;
        co_return answer;
    }

    QCoro::Task<CompanionWatermarks> ack(QString, qint64 ackedSeq, AbortSignal signal) override {
        calls << QStringLiteral("ack %1").arg(ackedSeq);
        co_await waitHold(signal);
        // The mark never moves back: ack 5 after ack 7 answers 7.
        acked = std::max(acked, ackedSeq);
        co_return CompanionWatermarks{.ackedSeq = acked};
    }

    QCoro::Task<CompanionWatermarks> read(QString, qint64 readSeq, AbortSignal signal) override {
        calls << QStringLiteral("read %1").arg(readSeq);
        co_await waitHold(signal);
        lastReadSeq = std::max(lastReadSeq, readSeq);
        unread = 0;
        co_return CompanionWatermarks{.lastReadSeq = lastReadSeq};
    }

    QCoro::Task<CompanionWatermarks> clear(QString, AbortSignal signal) override {
        calls << QStringLiteral("clear");
        co_await waitHold(signal);
        // The messages stay in `stored`, so top() does not fall and later sequences carry on above
        // the mark.
        clearedBeforeSeq = top();
        co_return CompanionWatermarks{.clearedBeforeSeq = clearedBeforeSeq};
    }

    QCoro::Task<CompanionNotificationSettings> notificationSettings(AbortSignal signal) override {
        calls << QStringLiteral("settings");
        co_await waitHold(signal);
        co_return CompanionNotificationSettings{level, version};
    }

    QCoro::Task<CompanionNotificationSettings> updateNotificationSettings(QString newLevel, qint64 expectedVersion,
                                                                          AbortSignal signal) override {
        calls << QStringLiteral("update ") + newLevel;
        co_await waitHold(signal);
        // Compared after the hold, so a version change made while the call waits counts. From
        // version 1, an update expecting 1 leaves 2, and a second one expecting 1 throws.
        if (expectedVersion != version)
            throw Error(QStringLiteral("Conflict"), QStringLiteral("stale version"));
        level = newLevel;
        ++version;
        co_return CompanionNotificationSettings{level, version};
    }

private:
    QCoro::Task<> waitHold(AbortSignal signal) {
        if (hold) {
            // The copy lives in the coroutine, so a test may reset `hold` while a call waits
            // without destroying the object being awaited.
            Deferred<> gate = *hold;
            co_await gate.wait(signal);
        }
    }
};

} // namespace plix::test
