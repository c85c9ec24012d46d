// Start of plix to the first frame that draws the Messages list's rows, on a
// signed-in profile of 2,000 islands: with the island list the last run kept
// (drawn before /api/spaces answers) and without it (drawn from the
// answer), against the floor program's first frame, in the same run; and
// the same with 1,000 islands.
#include "app/signed_in_profile.h"
#include "support/devserver_fixture.h"
#include "support/process_start.h"

#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

void rowsDrawnAgainstFloor(benchmark::State &state, int islands) {
    const bool kept = state.range(0) != 0;
    plix::test::DevServerFixture server{{.extraArguments = {u"--seed"_s, u"scale:%1"_s.arg(islands)}}};
    if (!server.start()) {
        state.SkipWithError("the local service did not start");
        return;
    }
    std::vector<double> floorMs, rowsMs;
    for (auto _ : state) {
        QTemporaryDir profile;
        if (!plix::bench::prepareSignedInProfile(server, profile.path(), kept)) {
            state.SkipWithError("could not sign in to the local service");
            return;
        }
        const auto f = plix::bench::StartedProcess().startAndWaitFor(QStringLiteral(FLOOR_BINARY), {}, "first frame");
        const auto p = plix::bench::StartedProcess().startAndWaitFor(
            QStringLiteral(PLIX_BINARY),
            {u"--profile"_s, profile.path(), u"--api-origin"_s, server.origin().toString(QUrl::StripTrailingSlash),
             u"--ws-url"_s, u"ws://127.0.0.1:%1/ws"_s.arg(server.port())},
            "inbox rows shown");
        if (!f || !p) {
            state.SkipWithError("a program did not draw its first frame or rows");
            return;
        }
        floorMs.push_back(*f);
        rowsMs.push_back(*p);
    }
    state.counters["floor_frame_ms"] = plix::bench::median(floorMs);
    state.counters["rows_ms"] = plix::bench::median(rowsMs);
    state.counters["rows_ratio"] = plix::bench::median(rowsMs) / plix::bench::median(floorMs);
}
void BM_ListRowsDrawnAgainstFloor(benchmark::State &state) { rowsDrawnAgainstFloor(state, 2000); }
BENCHMARK(BM_ListRowsDrawnAgainstFloor)
    ->ArgName("kept")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same with 1,000 islands of a few hundred messages each.
void BM_ListRowsAtScale1000AgainstFloor(benchmark::State &state) { rowsDrawnAgainstFloor(state, 1000); }
BENCHMARK(BM_ListRowsAtScale1000AgainstFloor)
    ->ArgName("kept")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
