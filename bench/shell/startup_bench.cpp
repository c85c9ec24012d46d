// Start-up time (exec to the first swapped frame of the main window) and
// proportional set size a few seconds later, for plix and for the floor
// program, in the same run. Goal: plix within 1.3x the floor on both.
#include "support/process_start.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSettleMs = 3000;

struct Sample {
    double firstFrameMs = 0;
    double pssKib = 0;
};

std::optional<double> pssKib(qint64 pid) {
    QFile file(u"/proc/%1/smaps_rollup"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // /proc files report no size, so read them whole rather than to atEnd().
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble();
    }
    return std::nullopt;
}

std::optional<Sample> measure(const QString &program, const QStringList &arguments) {
    plix::bench::StartedProcess process;
    const auto firstFrameMs = process.startAndWaitFor(program, arguments, "first frame");
    if (!firstFrameMs)
        return std::nullopt;
    QThread::msleep(kSettleMs);
    const auto pss = pssKib(process.processId());
    if (!pss)
        return std::nullopt;
    return Sample{.firstFrameMs = *firstFrameMs, .pssKib = *pss};
}

void BM_ShellStartupAgainstFloor(benchmark::State &state) {
    std::vector<double> floorMs, plixMs, floorPss, plixPss;
    for (auto _ : state) {
        QTemporaryDir profile;
        const auto f = measure(QStringLiteral(FLOOR_BINARY), {});
        const auto p = measure(QStringLiteral(PLIX_BINARY), {u"--profile"_s, profile.path()});
        if (!f || !p) {
            state.SkipWithError("a program did not show its first frame");
            return;
        }
        floorMs.push_back(f->firstFrameMs);
        floorPss.push_back(f->pssKib);
        plixMs.push_back(p->firstFrameMs);
        plixPss.push_back(p->pssKib);
    }
    state.counters["floor_frame_ms"] = plix::bench::median(floorMs);
    state.counters["plix_frame_ms"] = plix::bench::median(plixMs);
    state.counters["frame_ratio"] = plix::bench::median(plixMs) / plix::bench::median(floorMs);
    state.counters["floor_pss_kib"] = plix::bench::median(floorPss);
    state.counters["plix_pss_kib"] = plix::bench::median(plixPss);
    state.counters["pss_ratio"] = plix::bench::median(plixPss) / plix::bench::median(floorPss);
}
BENCHMARK(BM_ShellStartupAgainstFloor)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
