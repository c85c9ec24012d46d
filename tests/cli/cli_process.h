#pragma once

// Runs the real plix-cli binary in a private home: its own data folder (the
// default profile), no session bus (so no keychain of the developer's is
// touched and secrets go to the profile's file, unless the test gives it a
// private bus of its own), and no address variables.

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace plix::test {

struct CliResult {
    int exitCode = -1; // -1: it crashed or ran out of time
    QString out;
    QString err;
};

class CliHarness {
public:
    CliHarness();

    // Gives the runs this session bus instead of none.
    void useSessionBus(const QString &address) { sessionBus_ = address; }

    // The default profile of the private home.
    QString defaultProfileDir() const;
    const QString &home() const { return homePath_; }

    // Runs to the end (deadline `timeoutMs`), feeding `input` to standard input.
    CliResult run(const QStringList &arguments, const QByteArray &input = {}, int timeoutMs = 30'000) const;
    // Starts it and returns at once; the caller reads and ends it.
    std::unique_ptr<QProcess> start(const QStringList &arguments) const;

private:
    QProcessEnvironment environment() const;

    QTemporaryDir home_;
    QString homePath_;
    QString sessionBus_;
};

// The session's tokens as the profile's private file keeps them:
// {accessToken, refreshToken}; empty when the file holds none.
QJsonObject storedTokens(const QString &profile);
QStringList tokensIn(const QString &profile);

// The non-empty lines of a text.
QStringList linesOf(const QString &text);

} // namespace plix::test
