// Cold start of plix to the first frame of the signed-in tab frame (the
// session and the launch configuration already cached in the profile),
// against the floor program's first frame, in the same run. Goal: within
// 1.3x the floor.
#include "app/signed_in_profile.h"
#include "support/devserver_fixture.h"
#include "support/process_start.h"

#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

void BM_SignedInFrameAgainstFloor(benchmark::State &state) {
    plix::test::DevServerFixture server{{.seedDemo = true}};
    if (!server.start()) {
        state.SkipWithError("the local service did not start");
        return;
    }
    std::vector<double> floorMs, frameMs;
    for (auto _ : state) {
        QTemporaryDir profile;
        if (!plix::bench::prepareSignedInProfile(server, profile.path())) {
            state.SkipWithError("could not sign in to the local service");
            return;
        }
        const auto f = plix::bench::StartedProcess().startAndWaitFor(QStringLiteral(FLOOR_BINARY), {}, "first frame");
        const auto p = plix::bench::StartedProcess().startAndWaitFor(QStringLiteral(PLIX_BINARY),
                              {u"--profile"_s, profile.path(), u"--api-origin"_s,
                               server.origin().toString(QUrl::StripTrailingSlash), u"--ws-url"_s,
                               u"ws://127.0.0.1:%1/ws"_s.arg(server.port())},
                              "tab frame shown");
        if (!f || !p) {
            state.SkipWithError("a program did not show its frame");
            return;
        }
        floorMs.push_back(*f);
        frameMs.push_back(*p);
    }
    state.counters["floor_frame_ms"] = plix::bench::median(floorMs);
    state.counters["tab_frame_ms"] = plix::bench::median(frameMs);
    state.counters["frame_ratio"] = plix::bench::median(frameMs) / plix::bench::median(floorMs);
}
BENCHMARK(BM_SignedInFrameAgainstFloor)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
