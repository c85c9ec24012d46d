// Merging into the cache of a long conversation, which happens on every
// message event: 1,000 copies into 10,000 records, and one into 50,000; and
// one event on a timeline's list of 2,000 rows, told as row operations.
#include "core/messages/message_row_observer.h"
#include "core/messages/reconcile.h"

#include <QtCore/QJsonObject>

#include <benchmark/benchmark.h>

namespace {

using namespace plix;

// A conversation of text messages with an image every tenth record and a
// quote every seventh, as a busy island has.
ImMessage record(qint64 seq, qint64 version) {
    ImMessage m;
    m.messageId = QStringLiteral("msg-%1").arg(seq);
    m.clientMessageId = QStringLiteral("client-%1").arg(seq);
    m.conversationId = QStringLiteral("conv-1");
    m.conversationSeq = seq;
    m.senderParticipantId = QStringLiteral("p-%1").arg(seq % 3);
    m.currentVersion = version;
    m.displayStatus = version > 1 ? DisplayStatus::Edited : DisplayStatus::Normal;
    m.serverReceivedAt = QStringLiteral("2026-01-01T10:00:00.000Z");
    if (seq % 10 == 0) {
        m.messageType = QStringLiteral("IMAGE");
        ImImage image;
        image.mediaId = QStringLiteral("media-%1").arg(seq);
        image.state = ImageState::Ready;
        image.mediaRevision = 1;
        image.url = QStringLiteral("https://media.example/%1.jpg").arg(seq);
        m.payloadImage = image;
        m.displayPayload = QJsonObject{{QStringLiteral("image"), QJsonObject{}}};
        m.displayTextPreview = QStringLiteral("[image]");
    } else {
        m.messageType = QStringLiteral("TEXT");
        const QString text = QStringLiteral("message number %1, version %2").arg(seq).arg(version);
        m.displayPayload = QJsonObject{{QStringLiteral("text"), text}};
        m.displayTextPreview = text;
    }
    if (seq % 7 == 0 && seq > 1) {
        ImQuotedMessage quote;
        quote.messageId = QStringLiteral("msg-%1").arg(seq - 1);
        quote.conversationSeq = seq - 1;
        quote.currentVersion = 1;
        quote.quoteState = QuoteState::Available;
        quote.contentPreview = QStringLiteral("quoted text");
        m.quotedMessageId = quote.messageId;
        m.quotedMessage = quote;
    }
    return m;
}

MessageCache cacheOf(qint64 count) {
    MessageCache cache;
    QList<ImMessage> records;
    records.reserve(count);
    for (qint64 seq = 1; seq <= count; ++seq)
        records.append(record(seq, 1));
    cache.messages.merge(reconcileMessages(cache, records).items);
    return cache;
}

// Edits of the newest `batch` records; every iteration brings a higher
// version, so each one is a real change and not a repeated delivery.
void reconcileEdits(benchmark::State &state, qint64 cacheSize, qint64 batch) {
    MessageCache cache = cacheOf(cacheSize);
    qint64 version = 2;
    QList<ImMessage> incoming;
    ReconcileResult result;
    for (auto _ : state) {
        // Building the copies, and freeing the previous ones, is not the merge.
        state.PauseTiming();
        incoming.clear();
        result = {};
        for (qint64 seq = cacheSize - batch + 1; seq <= cacheSize; ++seq)
            incoming.append(record(seq, version));
        ++version;
        state.ResumeTiming();
        result = reconcileMessages(cache, std::move(incoming));
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void BM_Reconcile1000Into10000(benchmark::State &state) { reconcileEdits(state, 10'000, 1'000); }
BENCHMARK(BM_Reconcile1000Into10000)->Unit(benchmark::kMillisecond);

void BM_Reconcile1Into50000(benchmark::State &state) { reconcileEdits(state, 50'000, 1); }
BENCHMARK(BM_Reconcile1Into50000)->Unit(benchmark::kMicrosecond);

// A new message arriving at the end: reconcile, then add it to the window.
void BM_ReconcileAndAppendNewInto50000(benchmark::State &state) {
    MessageCache cache = cacheOf(50'000);
    qint64 seq = 50'001;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<ImMessage> incoming{record(seq++, 1)};
        state.ResumeTiming();
        ReconcileResult result = reconcileMessages(cache, incoming);
        cache.messages.merge(result.items);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReconcileAndAppendNewInto50000)->Unit(benchmark::kMicrosecond);

// The least a list model does with each operation.
class CountingObserver final : public MessageRowObserver {
public:
    void beginInsertRows(int, int) override { ++operations; }
    void endInsertRows() override {}
    void beginRemoveRows(int, int) override { ++operations; }
    void endRemoveRows() override {}
    void beginMoveRow(int, int) override { ++operations; }
    void endMoveRow() override {}
    void rowChanged(int, MessageChanges) override { ++operations; }
    qint64 operations = 0;
};

constexpr qint64 kTimelineRows = 2'000;

MessageList timelineOf(qint64 count) {
    QList<ImMessage> records;
    records.reserve(count);
    for (qint64 seq = 1; seq <= count; ++seq)
        records.append(record(seq, 1));
    return MessageList(records);
}

enum class TimelineEvent { NewMessage, Edit, OwnSendAnswered };

// One event on a full window: a new message (inserted, the oldest row
// trimmed), an edit of a row in the middle, or the service's copy of the
// user's own send taking the local echo's row.
void timelineEvent(benchmark::State &state, TimelineEvent event) {
    MessageList list = timelineOf(kTimelineRows);
    CountingObserver observer;
    list.setObserver(&observer);
    qint64 seq = kTimelineRows;
    qint64 version = 2;
    for (auto _ : state) {
        state.PauseTiming();
        ++seq;
        ImMessage incoming = event == TimelineEvent::Edit ? record(kTimelineRows / 2, version++) : record(seq, 1);
        if (event == TimelineEvent::OwnSendAnswered) {
            ImMessage echo = incoming;
            echo.messageId = *echo.clientMessageId;
            echo.conversationSeq = 0;
            list.addPending(echo);
        }
        const QList<SharedMessage> batch{SharedMessage(std::move(incoming))};
        state.ResumeTiming();
        list.merge(batch);
        if (event != TimelineEvent::Edit)
            list.keepLast(kTimelineRows);
    }
    benchmark::DoNotOptimize(observer.operations);
    state.SetItemsProcessed(state.iterations());
}

void BM_TimelineNewMessageOn2000Rows(benchmark::State &state) { timelineEvent(state, TimelineEvent::NewMessage); }
BENCHMARK(BM_TimelineNewMessageOn2000Rows)->Unit(benchmark::kMicrosecond);

void BM_TimelineEditOn2000Rows(benchmark::State &state) { timelineEvent(state, TimelineEvent::Edit); }
BENCHMARK(BM_TimelineEditOn2000Rows)->Unit(benchmark::kMicrosecond);

void BM_TimelineOwnSendAnsweredOn2000Rows(benchmark::State &state) {
    timelineEvent(state, TimelineEvent::OwnSendAnswered);
}
BENCHMARK(BM_TimelineOwnSendAnsweredOn2000Rows)->Unit(benchmark::kMicrosecond);

} // namespace
