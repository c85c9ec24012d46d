#pragma once

#include "core/env/environment_overrides.h"
#include "core/errors/error.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class QCommandLineParser;
class QProcessEnvironment;

namespace plix::cli {

// A command line the tool cannot run (exit status 2).
class UsageError : public Error {
public:
    explicit UsageError(QString message);
};

// Options every command takes, before or after its name.
struct GlobalOptions {
    EnvironmentOverride addresses;
    QString profileDir; // absolute
    bool json = false;
    bool quiet = false;
    bool verbose = false;
};

void addGlobalOptions(QCommandLineParser &parser);
// Throws UsageError for a refused address or an empty --profile.
GlobalOptions readGlobalOptions(const QCommandLineParser &parser, const QProcessEnvironment &environment);

// The command line cut at the command's name. `commandArguments` is what the
// command's own parser reads: the program, the options before the name, and
// everything after it. An empty `command` means none was given; then
// `commandArguments` holds the program and the options alone.
struct Invocation {
    QString command;
    QStringList commandArguments;
};

Invocation splitInvocation(const QStringList &arguments);

// The parser's help text under the usage line given, e.g. "plix-cli login
// [options]".
QString helpWithUsage(const QCommandLineParser &parser, const QString &usage);

} // namespace plix::cli
