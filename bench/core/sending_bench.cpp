// The client's work between the Enter key and the echo row's data: the send
// path creating the pending item (id, store write, outbox) and the timeline
// reading the conversation's pending rows, with a few sends already waiting.
// The goal is one frame (16 ms) for everything up to the drawn row.
#include "core/sending/sending_harness.h"

#include <benchmark/benchmark.h>

namespace {

using namespace plix;

void BM_EnterToEchoRows(benchmark::State &state) {
    test::SendingHarness h;
    h.hold(); // the service never answers: every echo stays
    [[maybe_unused]] auto account = h.sender->setAccount(QStringLiteral("https://api.test|u1"));
    h.settle();
    qint64 n = 0;
    for (auto _ : state) {
        // A conversation of its own each time, with range(0) sends waiting.
        state.PauseTiming();
        const QString conversation = QStringLiteral("c%1").arg(++n);
        for (int i = 0; i < state.range(0); ++i)
            h.sender->sendText(conversation, QStringLiteral("waiting %1").arg(i));
        state.ResumeTiming();
        const QString id = h.sender->sendText(conversation, QStringLiteral("typed text %1").arg(n));
        const QList<PendingMessage> rows = h.sender->pending(conversation);
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_EnterToEchoRows)->Arg(0)->Arg(20)->Iterations(500)->Unit(benchmark::kMicrosecond);

} // namespace
