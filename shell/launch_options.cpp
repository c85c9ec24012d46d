/*
 * Turns the command line and environment into a request either to run with filled options or to
 * print a text and exit. The checks run in a fixed order and the first that applies returns: parse
 * errors, help, version, the link, runtime overrides, the profile folder. `run` is set only after
 * them, so an early return leaves it false, with exit code 2 for errors and 0 for help or version.
 */
#include "shell/launch_options.h"

#include "shell/app_config.h"

#include "core/storage/profile_stores.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

constexpr qsizetype kMaxLinkLength = 8192;

// Only the length and the prefix are tested, in any letter case: "PLIX:x" passes, as does a link
// of exactly 8192 UTF-16 units.
bool isPlixLink(const QString &argument) {
    return argument.size() <= kMaxLinkLength && argument.startsWith(u"plix:"_s, Qt::CaseInsensitive);
}

// Qt names the program by the path it was started from; the help names the command.
QString helpText(const QCommandLineParser &parser) {
    QString text = parser.helpText();
    const QString usage = u"Usage: "_s;
    // In "Usage: /opt/bin/plix [options]" this is 20 and the prefix is 7 long, so the 13
    // characters of the path are replaced. Text of another shape stays as it is.
    const qsizetype options = text.indexOf(u" [options]"_s);
    if (text.startsWith(usage) && options > 0)
        text.replace(usage.size(), options - usage.size(), u"plix"_s);
    return text;
}

} // namespace

LaunchRequest parseLaunch(const QStringList &arguments, const QProcessEnvironment &environment,
                          const AppConfig &config) {
    QCommandLineParser parser;
    parser.setApplicationDescription(u"%1 desktop client"_s.arg(config.productName));
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Show this help and exit."_s);
    const QCommandLineOption version({u"v"_s, u"version"_s}, u"Show the version and exit."_s);
    const QCommandLineOption profile(u"profile"_s,
                                     u"Keep the client's data in DIR (default: %1). One instance runs per profile."_s
                                         .arg(defaultProfileDir()),
                                     u"DIR"_s);
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(profile);
    addRuntimeOverrideOptions(parser);
    parser.addPositionalArgument(u"link"_s, u"A plix: link to open."_s, u"[link]"_s);

    LaunchRequest request;
    // parse() only records errors, where process() would print and exit by itself. It comes before
    // the help test, so an unknown option beside --help still ends with code 2.
    if (!parser.parse(arguments)) {
        request.exitCode = 2;
        request.error = parser.errorText() + u"\n"_s;
        return request;
    }
    if (parser.isSet(help)) {
        request.output = helpText(parser);
        return request;
    }
    if (parser.isSet(version)) {
        request.output = u"%1 %2 (build %3)\n"_s.arg(config.productName, config.version, config.buildNumber);
        return request;
    }
    // The desktop passes at most one "plix:" link (the launcher entry's %u).
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1 || (positional.size() == 1 && !isPlixLink(positional.constFirst()))) {
        request.exitCode = 2;
        // With several arguments the last is named, cut to 80 characters.
        request.error = u"unexpected argument: %1\n"_s.arg(positional.constLast().left(80));
        return request;
    }
    if (!positional.isEmpty())
        request.options.link = positional.constFirst();
    const RuntimeOverrides overrides = readRuntimeOverrides(parser, environment);
    if (!overrides.errors.isEmpty()) {
        request.exitCode = 2;
        request.error = overrides.errors.join(u'\n') + u"\n"_s;
        return request;
    }
    // "--profile=" counts as set but has an empty value, which would otherwise resolve to the
    // current directory.
    if (parser.isSet(profile) && parser.value(profile).isEmpty()) {
        request.exitCode = 2;
        request.error = u"--profile needs a folder\n"_s;
        return request;
    }
    request.run = true;
    request.options.addresses = overrides.addresses;
    const QString dir = parser.isSet(profile) ? parser.value(profile) : defaultProfileDir();
    // A relative folder is fixed against the directory at launch: "data" started from "/home/u"
    // gives "/home/u/data".
    request.options.profileDir = QDir::cleanPath(QDir::current().absoluteFilePath(dir));
    return request;
}

} // namespace plix::shell
