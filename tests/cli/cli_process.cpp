/*
 * Starts the tool in an environment that points into a temporary home, turns each run into an exit
 * code and two texts, and reads back the tokens a run left on disk. `run` builds on `start`, which
 * gives the process its environment and working directory, then feeds input, waits and collects.
 * The harness keeps no state of a run, so consecutive runs share what the tool itself wrote under
 * the home.
 */
#include "cli_process.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace plix::test {

CliHarness::CliHarness() : homePath_(home_.path()) {}

QString CliHarness::defaultProfileDir() const {
    return homePath_ + u"/data/plix"_s;
}

QProcessEnvironment CliHarness::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, homePath_);
    environment.insert(u"XDG_DATA_HOME"_s, homePath_ + u"/data"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, homePath_ + u"/config"_s);
    // The fallback names a socket that nothing here creates. Just removing the variable could let
    // a D-Bus client find the user's own bus by its default path.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s,
                       sessionBus_.isEmpty() ? u"unix:path="_s + homePath_ + u"/no-bus"_s : sessionBus_);
    for (const QString &name : {u"PLIX_API_ORIGIN"_s, u"PLIX_WS_URL"_s, u"QT_LOGGING_RULES"_s, u"DISPLAY"_s})
        environment.remove(name);
    return environment;
}

std::unique_ptr<QProcess> CliHarness::start(const QStringList &arguments) const {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setWorkingDirectory(homePath_);
    process->start(QStringLiteral(PLIX_CLI_PATH), arguments);
    return process;
}

CliResult CliHarness::run(const QStringList &arguments, const QByteArray &input, int timeoutMs) const {
    const auto process = start(arguments);
    CliResult result;
    if (!process->waitForStarted(timeoutMs))
        return result;
    process->write(input);
    process->closeWriteChannel();
    const bool finished = process->waitForFinished(timeoutMs);
    if (!finished) {
        process->kill();
        process->waitForFinished(5'000);
    }
    result.out = QString::fromUtf8(process->readAllStandardOutput());
    result.err = QString::fromUtf8(process->readAllStandardError());
    // A kill or crash leaves the initial -1, though the output read so far is still returned.
    if (finished && process->exitStatus() == QProcess::NormalExit)
        result.exitCode = process->exitCode();
    return result;
}

QJsonObject storedTokens(const QString &profile) {
    QFile file(profile + u"/secrets.json"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject secrets = QJsonDocument::fromJson(file.readAll())[u"secrets"_s].toObject();
    // Values nest as service, then secret, and each secret is itself JSON in a string. The loops
    // return at the first one found.
    for (const QJsonValue &service : secrets) {
        for (const QJsonValue &secret : service.toObject())
            return QJsonDocument::fromJson(secret.toString().toUtf8()).object();
    }
    return {};
}

QStringList tokensIn(const QString &profile) {
    QStringList tokens;
    for (const QJsonValue &token : storedTokens(profile))
        tokens << token.toString();
    return tokens;
}

QStringList linesOf(const QString &text) {
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace plix::test
