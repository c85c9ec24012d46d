/*
 * Starts a program with its own runtime folder and times it until a marker shows up on standard
 * error. The process is left running on success, so the caller can inspect it by its id until the
 * destructor stops it.
 */
#include "support/process_start.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace plix::bench {

std::optional<double> StartedProcess::startAndWaitFor(const QString &program, const QStringList &arguments,
                                                      const QByteArray &marker) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime_.path());
    process_.setProcessEnvironment(environment);
    // The marker comes on standard error: waiting on standard output would
    // only wake at each time-out, rounding every figure up to the next 20 ms.
    process_.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process_.start(program, arguments);
    QByteArray log;
    while (!log.contains(marker)) {
        if (clock.elapsed() > 30000 || process_.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "%s: no \"%s\": %s\n", qPrintable(program), marker.constData(), log.constData());
            return std::nullopt;
        }
        // Waits at most 20 ms, so the time limit and an early exit are checked again even when
        // nothing is written.
        process_.waitForReadyRead(20);
        // Output accumulates, so a marker split between two reads is still found.
        log += process_.readAllStandardError();
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

StartedProcess::~StartedProcess() {
    process_.terminate();
    process_.waitForFinished(10000);
}

// Needs at least one value. {5, 1, 3} gives 3; {1, 3, 5, 9} gives (3 + 5) / 2 = 4.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace plix::bench
