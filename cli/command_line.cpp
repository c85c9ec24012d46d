/*
 * Finds the command's name among the arguments, declares the global options and reads them into
 * checked values. splitInvocation() runs before any parser exists, so it has to know by itself
 * which global options are followed by a value. The list it returns still starts with the program
 * and is then parsed with the command's own options and the global ones together.
 */
#include "cli/command_line.h"

#include "core/storage/profile_stores.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

// The global options that take a value, in both spellings of the parser.
bool takesValue(const QString &argument) {
    // An option missing here would have its value taken for the command's name. The
    // "--profile=DIR" form needs no entry, being one argument that starts with a dash.
    static const QStringList withValue{u"--api-origin"_s, u"--ws-url"_s, u"--profile"_s};
    return withValue.contains(argument);
}

} // namespace

UsageError::UsageError(QString message) : Error(u"UsageError"_s, std::move(message)) {}

void addGlobalOptions(QCommandLineParser &parser) {
    addRuntimeOverrideOptions(parser);
    parser.addOption({u"profile"_s,
                      u"Keep the session in DIR (default: %1, the desktop client's own profile)."_s.arg(
                          defaultProfileDir()),
                      u"DIR"_s});
    parser.addOption({u"json"_s, u"Print results as JSON, one value per line."_s});
    parser.addOption({{u"q"_s, u"quiet"_s}, u"Print no progress notes on standard error."_s});
    parser.addOption({u"verbose"_s,
                      u"Log to standard error (tokens, codes, addresses and message texts are never logged)."_s});
}

GlobalOptions readGlobalOptions(const QCommandLineParser &parser, const QProcessEnvironment &environment) {
    const RuntimeOverrides overrides = readRuntimeOverrides(parser, environment);
    if (!overrides.errors.isEmpty())
        throw UsageError(overrides.errors.join(u'\n'));
    // Tests isSet() as well, since value() is also empty when the option was not given.
    if (parser.isSet(u"profile"_s) && parser.value(u"profile"_s).isEmpty())
        throw UsageError(u"--profile needs a folder"_s);
    GlobalOptions options;
    options.addresses = overrides.addresses;
    const QString dir = parser.isSet(u"profile"_s) ? parser.value(u"profile"_s) : defaultProfileDir();
    // A relative folder is resolved against the current directory and an absolute one is kept;
    // cleanPath() then removes "." and ".." parts.
    options.profileDir = QDir::cleanPath(QDir::current().absoluteFilePath(dir));
    options.json = parser.isSet(u"json"_s);
    options.quiet = parser.isSet(u"quiet"_s);
    options.verbose = parser.isSet(u"verbose"_s);
    return options;
}

// For "plix-cli --profile /p islands --json" the command is "islands" and the arguments are
// "plix-cli", "--profile", "/p", "--json".
Invocation splitInvocation(const QStringList &arguments) {
    Invocation invocation;
    if (arguments.isEmpty())
        return invocation;
    // The parser skips the first entry as the program's name, so it must stay in front.
    invocation.commandArguments << arguments.constFirst();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // The word after "--" is the command even if it starts with a dash, and "--" itself is
        // dropped. With nothing after it, the command stays empty.
        if (argument == u"--") {
            if (i + 1 < arguments.size()) {
                invocation.command = arguments.at(i + 1);
                invocation.commandArguments << arguments.mid(i + 2);
            }
            return invocation;
        }
        if (!argument.startsWith(u'-') || argument == u"-") {
            invocation.command = argument;
            invocation.commandArguments << arguments.mid(i + 1);
            return invocation;
        }
        invocation.commandArguments << argument;
        // Steps over the value so that it is not tested as a name. If the option comes last, it
        // goes on alone and the parser reports the missing value.
        if (takesValue(argument) && i + 1 < arguments.size())
            invocation.commandArguments << arguments.at(++i);
    }
    return invocation;
}

QString helpWithUsage(const QCommandLineParser &parser, const QString &usage) {
    const QString help = parser.helpText();
    // The first line of Qt's help is its own usage line. Cutting at the break, not after it, keeps
    // the newline for the new line.
    const qsizetype firstBreak = help.indexOf(u'\n');
    return u"Usage: "_s + usage + (firstBreak < 0 ? u"\n"_s : help.mid(firstBreak));
}

} // namespace plix::cli
