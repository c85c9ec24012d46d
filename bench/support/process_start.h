#pragma once

// Start-up timing of a program of ours: exec to a line it writes on standard
// error, in a fresh runtime folder so no other instance answers instead.

#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <optional>
#include <vector>

namespace plix::bench {

class StartedProcess {
public:
    // Milliseconds from exec to the first line containing `marker`, or
    // nullopt (with the program's output on stderr) if it exits or takes
    // longer than 30 s.
    std::optional<double> startAndWaitFor(const QString &program, const QStringList &arguments,
                                          const QByteArray &marker);
    qint64 processId() const { return process_.processId(); }
    ~StartedProcess();

private:
    QTemporaryDir runtime_;
    QProcess process_;
};

// Start-up times on a busy machine have a long tail: compare medians.
double median(std::vector<double> values);

} // namespace plix::bench
