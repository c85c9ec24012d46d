// Start-up time (exec to the first swapped frame of the main window) and
// proportional set size a few seconds later, for plix and for the floor
// program, in the same run. Goal: plix within 1.3x the floor on both.
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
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
    QTemporaryDir runtime;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray log;
    Sample sample;
    while (!log.contains("first frame")) {
        if (clock.elapsed() > 30000 || process.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "%s: no first frame: %s\n", qPrintable(program), log.constData());
            return std::nullopt;
        }
        process.waitForReadyRead(50);
        log += process.readAllStandardError();
    }
    sample.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
    QThread::msleep(kSettleMs);
    const auto pss = pssKib(process.processId());
    process.terminate();
    process.waitForFinished(10000);
    if (!pss)
        return std::nullopt;
    sample.pssKib = *pss;
    return sample;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Medians over the iterations: start-up times on a busy machine have a long tail.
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
    state.counters["floor_frame_ms"] = median(floorMs);
    state.counters["plix_frame_ms"] = median(plixMs);
    state.counters["frame_ratio"] = median(plixMs) / median(floorMs);
    state.counters["floor_pss_kib"] = median(floorPss);
    state.counters["plix_pss_kib"] = median(plixPss);
    state.counters["pss_ratio"] = median(plixPss) / median(floorPss);
}
BENCHMARK(BM_ShellStartupAgainstFloor)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
