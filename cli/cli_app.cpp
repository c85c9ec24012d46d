/*
 * Turns a command line into one command's run and an exit status. The arguments are split at the
 * command's name, a parser built for that command reads them, and its prepare() gives back the
 * work to run against a CliCore and a CliOutput that live in runCli()'s own frame. Usage errors
 * found before the core is built return at once and leave the profile unopened. Later failures
 * become a message and a status, and core.finish() is awaited before that status is returned.
 */
#include "cli/cli_app.h"

#include "cli/cli_core.h"
#include "cli/cli_output.h"
#include "cli/command_line.h"
#include "cli/commands/command.h"
#include "core/build_config.h"
#include "core/env/environment_state.h"
#include "core/http/http_transport.h"
#include "core/logging/log_handler.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

const QString kHelpHint = u"Run 'plix-cli --help' for usage."_s;

// Logs stay off unless --verbose asks for them (QT_LOGGING_RULES still wins).
void setLogging(bool verbose) {
    // Later rules win over earlier ones, and critical messages are named in neither set, so they
    // stay on even without --verbose.
    QLoggingCategory::setFilterRules(verbose ? u"*.debug=false"_s
                                             : u"*.debug=false\n*.info=false\n*.warning=false"_s);
}

QCommandLineOption helpOption() {
    return QCommandLineOption({u"h"_s, u"help"_s}, u"Show this help and exit."_s);
}

QString toolDescription() {
    QString text = u"Plix on the command line: sign in, list your islands and watch the realtime line,\n"
                   u"with the desktop client's profile (signing in with one signs in the other).\n\n"
                   u"Commands:\n"_s;
    // The negative width pads the name on the right to ten columns, so "logout" gets four spaces
    // and the summaries line up; a name of ten or more characters would touch its summary.
    for (const Command &command : allCommands())
        text += u"  %1%2\n"_s.arg(command.name, -10).arg(command.summary);
    text += u"\nRun 'plix-cli COMMAND --help' for a command's options. Exit status: 0 on success,\n"
            u"1 when the service or the network failed (the service's message on standard error)\n"
            u"or when signed out, 2 on a usage error."_s;
    return text;
}

// Builds its own output because the options may not have been read yet, so the hint appears even
// when --quiet was given.
int usageError(const QString &message) {
    CliOutput output(false, false);
    output.error(message);
    output.note(kHelpHint);
    return kExitUsage;
}

// No command: --help, --version, or a usage error.
int runWithoutCommand(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(toolDescription());
    const QCommandLineOption help = helpOption();
    const QCommandLineOption version(u"version"_s, u"Show the version and exit."_s);
    parser.addOption(help);
    parser.addOption(version);
    addGlobalOptions(parser);
    // parse() only reports a bad option, where process() would print and end the process itself,
    // bypassing the returned status.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    CliOutput output(false, false);
    if (parser.isSet(help)) {
        output.text(helpWithUsage(parser, u"plix-cli [options] COMMAND [command options]"_s).trimmed());
        return kExitOk;
    }
    if (parser.isSet(version)) {
        output.line(u"plix-cli %1 (build %2)"_s.arg(buildAppVersion(), buildNumber()));
        return kExitOk;
    }
    // Options alone are not enough: `plix-cli --json` ends here with status 2.
    return usageError(u"no command given"_s);
}

} // namespace

QCoro::Task<int> runCli(QStringList arguments, QProcessEnvironment environment) {
    const Invocation invocation = splitInvocation(arguments);
    if (invocation.command.isEmpty())
        co_return runWithoutCommand(invocation.commandArguments);
    // Points into the static command list, so it stays valid across every suspension below.
    const Command *command = findCommand(invocation.command);
    if (!command)
        co_return usageError(u"unknown command: %1"_s.arg(invocation.command));

    QCommandLineParser parser;
    parser.setApplicationDescription(command->description);
    const QCommandLineOption help = helpOption();
    parser.addOption(help);
    command->addOptions(parser);
    addGlobalOptions(parser);
    if (!parser.parse(invocation.commandArguments))
        co_return usageError(parser.errorText());
    // Checked before the positional arguments and prepare(), so help works even when the rest of
    // the line would be refused; an unknown option has already failed in parse().
    if (parser.isSet(help)) {
        CliOutput(false, false).text(helpWithUsage(parser, u"plix-cli %1 %2"_s.arg(command->name, command->synopsis))
                                         .trimmed());
        co_return kExitOk;
    }
    // A command that takes no arguments refuses strays here: `plix-cli logout foo` names "foo" and
    // returns 2.
    if (!command->acceptsArguments && !parser.positionalArguments().isEmpty())
        co_return usageError(u"unexpected argument: %1"_s.arg(parser.positionalArguments().constFirst()));

    GlobalOptions options;
    CommandRun run;
    // Both calls may throw UsageError, so they run before the core exists.
    try {
        options = readGlobalOptions(parser, environment);
        run = command->prepare(parser);
    } catch (const UsageError &error) {
        co_return usageError(error.message());
    }
    setLogging(options.verbose);

    CliOutput output(options.json, options.quiet);
    CliCore core({.profileDir = options.profileDir, .addresses = options.addresses});
    // Failure is the default, so of the handlers below only the one for UsageError has to set a
    // status; the others just print.
    int status = kExitFailure;
    try {
        auto running = run(core, output);
        // The specific handlers come first: UsageError is itself an Error, and the general handler
        // would otherwise take it and leave status 1 instead of 2.
        status = co_await std::move(running);
    } catch (const UsageError &error) {
        output.error(error.message());
        status = kExitUsage;
    } catch (const NetworkError &error) {
        output.error(u"cannot reach the service at %1: %2"_s.arg(resolveApiBaseUrl(), error.message()));
    } catch (const Error &error) {
        output.error(error.message().isEmpty() ? error.name() : error.message());
    } catch (const std::exception &) {
        output.error(u"unexpected failure"_s);
    }
    // Stands after the handlers because co_await is not allowed inside a catch block, and so that
    // kept work is waited for after a failure as well as a success, while the core is still alive.
    co_await core.finish();
    co_return status;
}

int cliMain(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"plix-cli"_s);
    QCoreApplication::setApplicationVersion(buildAppVersion());
    installLogHandler();
    setLogging(false);
    // waitFor() spins an event loop until the task ends, so app.exec() is not called; the
    // application object must already exist for that loop and for arguments().
    return QCoro::waitFor(runCli(QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment()));
}

} // namespace plix::cli
