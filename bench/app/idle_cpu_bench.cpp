// The signed-in client at rest with 1,000 islands (the local service's
// `--seed scale:1000`), against the floor window, in the same run: the CPU
// it uses over 5 s once settled (goal: under 2% of one core, as the floor)
// and its proportional set size 5 s after the tab frame (goal: within 1.5x
// the floor).
#include "app/signed_in_profile.h"
#include "support/devserver_fixture.h"
#include "support/process_start.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSettleMs = 5000;
constexpr int kWindowMs = 5000;

QByteArray procFile(qint64 pid, const char *name) {
    QFile file(u"/proc/%1/%2"_s.arg(pid).arg(QLatin1StringView(name)));
    // /proc files report no size: read them whole.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// User and system time of every thread of the process, in seconds.
std::optional<double> cpuSeconds(qint64 pid) {
    const QByteArray stat = procFile(pid, "stat");
    // The fields after the command name, which may hold blanks.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    // utime and stime are fields 14 and 15 of the line, 12 and 13 here.
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// One "Name: N kB" line of the process's memory summary.
std::optional<double> rollupKib(qint64 pid, QByteArrayView name) {
    for (const QByteArray &line : procFile(pid, "smaps_rollup").split('\n')) {
        if (line.startsWith(name) && line.mid(name.size()).startsWith(':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toDouble();
    }
    return std::nullopt;
}

struct AtRest {
    double cpuPercent = 0;
    double pssKib = 0;
    // The part no other process shares, so it does not move with what else
    // runs on the machine: heap, arenas, stacks.
    double anonKib = 0;
};

std::optional<AtRest> measure(const QString &program, const QStringList &arguments, const QByteArray &marker) {
    plix::bench::StartedProcess process;
    if (!process.startAndWaitFor(program, arguments, marker))
        return std::nullopt;
    QThread::msleep(kSettleMs);
    const auto pss = rollupKib(process.processId(), "Pss");
    const auto anon = rollupKib(process.processId(), "Pss_Anon");
    const auto before = cpuSeconds(process.processId());
    QThread::msleep(kWindowMs);
    const auto after = cpuSeconds(process.processId());
    if (!pss || !anon || !before || !after)
        return std::nullopt;
    return AtRest{
        .cpuPercent = 100.0 * (*after - *before) / (kWindowMs / 1000.0), .pssKib = *pss, .anonKib = *anon};
}

void BM_SignedInAtRestAgainstFloor(benchmark::State &state) {
    plix::test::DevServerFixture server{{.extraArguments = {u"--seed"_s, u"scale:1000"_s}}};
    if (!server.start()) {
        state.SkipWithError("the local service did not start");
        return;
    }
    std::vector<double> floorCpu, plixCpu, floorPss, plixPss, plixAnon;
    for (auto _ : state) {
        QTemporaryDir profile;
        if (!plix::bench::prepareSignedInProfile(server, profile.path())) {
            state.SkipWithError("could not sign in to the local service");
            return;
        }
        const auto f = measure(QStringLiteral(FLOOR_BINARY), {}, "first frame");
        const auto p = measure(QStringLiteral(PLIX_BINARY),
                               {u"--profile"_s, profile.path(), u"--api-origin"_s,
                                server.origin().toString(QUrl::StripTrailingSlash), u"--ws-url"_s,
                                u"ws://127.0.0.1:%1/ws"_s.arg(server.port())},
                               "tab frame shown");
        if (!f || !p) {
            state.SkipWithError("a program did not show its frame");
            return;
        }
        floorCpu.push_back(f->cpuPercent);
        plixCpu.push_back(p->cpuPercent);
        floorPss.push_back(f->pssKib);
        plixPss.push_back(p->pssKib);
        plixAnon.push_back(p->anonKib);
    }
    state.counters["floor_cpu_pct"] = plix::bench::median(floorCpu);
    state.counters["plix_cpu_pct"] = plix::bench::median(plixCpu);
    state.counters["floor_pss_kib"] = plix::bench::median(floorPss);
    state.counters["plix_pss_kib"] = plix::bench::median(plixPss);
    state.counters["plix_anon_kib"] = plix::bench::median(plixAnon);
    state.counters["pss_ratio"] = plix::bench::median(plixPss) / plix::bench::median(floorPss);
}
BENCHMARK(BM_SignedInAtRestAgainstFloor)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
