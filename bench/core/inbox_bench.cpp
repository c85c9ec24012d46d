// The inbox hot paths: a 2,000-island answer to a ready list model (goal
// under 20 ms), and one "im.outbox" event to an updated row (goal under
// 0.2 ms), both through the same stores and model the Messages tab uses.
#include "core/http/http_transport.h"
#include "core/inbox/inbox_list_model.h"
#include "core/inbox/messaging_lifecycle.h"
#include "core/realtime/app_realtime_client.h"
#include "core/realtime/fake_realtime_socket.h"
#include "core/realtime/realtime_manager.h"
#include "core/realtime/realtime_session.h"
#include "core/session/session_test_support.h"
#include "core/inbox/inbox_test_support.h"
#include "support/await.h"

#include <QtCore/QThreadPool>

#include <benchmark/benchmark.h>

namespace {

using namespace plix;
using namespace plix::test;

constexpr int kIslands = 2'000;
constexpr qint64 kNow = 1'700'000'000'000;

// Islands with a mix of unread counts, mutes and private AI chats.
QJsonArray islandCards() {
    QJsonArray cards;
    for (int i = 0; i < kIslands; ++i) {
        cards.append(islandCard({.spaceNo = QString::number(i),
                                 .lastMessageMs = kNow - i * 60'000LL,
                                 .unread = i % 7,
                                 .level = i % 11 == 0 ? QStringLiteral("NONE") : QStringLiteral("ALL"),
                                 .directAiUnread = i % 3 == 0 ? i % 4 : -1,
                                 .directAiLastMs = kNow - i * 90'000LL,
                                 .lastSeq = 100}));
    }
    return cards;
}

InboxRowTexts texts() {
    return {.translate = [](QStringView key) { return key.toString(); }};
}

void islandAnswerToReadyListModel(benchmark::State &state, QThreadPool *workPool) {
    // The answer arrives as bytes; building them is the service's work.
    const TransportResponse answer = okData(islandCards());
    for (auto _ : state) {
        state.PauseTiming();
        auto harness = std::make_unique<InboxHarness>(workPool);
        harness->transport.respond = [&answer](const TransportRequest &) { return answer; };
        InboxListModel model(*harness->list, harness->clock, texts());
        harness->list->setObserver(&model);
        state.ResumeTiming();
        await(harness->list->load());
        benchmark::DoNotOptimize(model.rowCount());
        state.PauseTiming();
        if (model.rowCount() != kIslands)
            state.SkipWithError("the model did not fill");
        harness->list->setObserver(nullptr);
        harness.reset();
        state.ResumeTiming();
    }
}

// As the application runs it: the answer parsed and read in parts on the pool.
void BM_IslandAnswerToReadyListModel(benchmark::State &state) {
    islandAnswerToReadyListModel(state, QThreadPool::globalInstance());
}
BENCHMARK(BM_IslandAnswerToReadyListModel)->Unit(benchmark::kMillisecond)->UseRealTime();

// Everything on the caller's thread, for comparison.
void BM_IslandAnswerToReadyListModelOnOneThread(benchmark::State &state) {
    islandAnswerToReadyListModel(state, nullptr);
}
BENCHMARK(BM_IslandAnswerToReadyListModelOnOneThread)->Unit(benchmark::kMillisecond);

// Qt's parse of the same answer alone, on one thread.
void BM_IslandAnswerJsonParseOnly(benchmark::State &state) {
    const TransportResponse answer = okData(islandCards());
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJsonBody(answer.body));
    state.SetBytesProcessed(state.iterations() * answer.body.size());
}
BENCHMARK(BM_IslandAnswerJsonParseOnly)->Unit(benchmark::kMillisecond);

// The same parse in parts on the pool, as the application's HTTP client runs it.
void BM_IslandAnswerJsonParseInParts(benchmark::State &state) {
    const TransportResponse answer = okData(islandCards());
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJsonBody(answer.body, QThreadPool::globalInstance()));
    state.SetBytesProcessed(state.iterations() * answer.body.size());
}
BENCHMARK(BM_IslandAnswerJsonParseInParts)->Unit(benchmark::kMillisecond)->UseRealTime();

class StaticTokens final : public RealtimeTokenSource {
public:
    QString accessToken() const override { return tokenFor(QStringLiteral("u1")); }
};

void BM_OutboxEventToUpdatedRow(benchmark::State &state) {
    InboxHarness h;
    h.cards = islandCards();
    AuthHarness auth;
    StaticTokens tokens;
    FakeRealtimeSocketFactory sockets;
    RealtimeManagerDeps deps;
    deps.clock = &h.clock;
    deps.tokens = &tokens;
    deps.createClient = [&](RealtimeClientCallbacks callbacks) {
        AppRealtimeEnvironment environment;
        environment.clock = &h.clock;
        environment.tokens = &tokens;
        environment.wsUrl = [] { return QUrl(QStringLiteral("ws://127.0.0.1:1/ws")); };
        environment.socketFactory = sockets.factory();
        return createAppRealtimeClient(environment, std::move(callbacks));
    };
    RealtimeManager realtime(std::move(deps));
    await(auth.store->save({.userNo = QStringLiteral("u1"), .accessToken = tokenFor(QStringLiteral("u1"))}));
    await(auth.controller->bootstrap());
    InboxListModel model(*h.list, h.clock, texts());
    h.list->setObserver(&model);
    {
        MessagingLifecycle lifecycle({.auth = auth.controller.get(),
                                      .realtime = &realtime,
                                      .list = h.list.get(),
                                      .groups = h.groups.get(),
                                      .cache = &h.cache,
                                      .warmer = h.warmer.get(),
                                      .clock = &h.clock});
        waitUntil([&] { return model.rowCount() == kIslands; });
        if (model.rowCount() != kIslands)
            state.SkipWithError("the list did not load");

        // The warm pull an event starts stays in flight, as on a real line,
        // so only the event's own work is timed.
        h.transport.respond = nullptr;
        // Each event is for the island at the bottom, so its row moves to the top.
        qint64 seq = 100;
        for (auto _ : state) {
            state.PauseTiming();
            const QString conversationId = h.list->entries().last().group.conversationId;
            ++seq;
            const ImOutboxEvent event{
                .conversationId = conversationId,
                .eventType = {ImOutboxEventType::MessageAccepted, QStringLiteral("MESSAGE_ACCEPTED"), true},
                .payload = {{QStringLiteral("message"), textRecord(conversationId, seq, kNow + seq)}}};
            state.ResumeTiming();
            lifecycle.handleOutboxEvent(event);
            state.PauseTiming();
            if (h.list->rowOf(conversationId) != 0)
                state.SkipWithError("the row did not move");
            state.ResumeTiming();
        }
    }
    h.list->setObserver(nullptr);
    drainEvents();
}
BENCHMARK(BM_OutboxEventToUpdatedRow)->Unit(benchmark::kMicrosecond);

} // namespace
