#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtNetwork/QHostAddress>

#include <variant>

namespace plix::devserver {

// Limits on what one client connection may hold: a request head must arrive
// within headerTimeoutMs of its first byte, a connection with no traffic for
// idleTimeoutMs is closed, and no socket keeps more than maxUnsentBytes of
// answers the client has not read (an HTTP connection stops reading requests,
// a realtime socket is closed).
struct ConnectionLimits {
    qint64 headerTimeoutMs = 10'000;
    qint64 idleTimeoutMs = 120'000;
    qint64 maxUnsentBytes = 8 * 1024 * 1024;
    // Larger bodies are read and refused with 413 (up to 64 MiB, then 400).
    qint64 maxBodyBytes = 1024 * 1024;
};

struct ServerOptions {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0;
    QString dataDir;       // empty: a fresh temporary database
    QString seed;          // "" or "demo"
    int scaleIslands = 0;  // more islands of the demo user ("scale:N")
    QString fixedOtp;      // empty: random codes
    QString adminKey;      // empty: a random per-run key
    QString launchFile;    // empty: the built-in launch configuration
    qint64 tokenTtlMs = 15 * 60 * 1000;
    qint64 refreshTtlMs = 30LL * 24 * 3600 * 1000;
    qint64 heartbeatMs = 25'000;
    ConnectionLimits limits;
};

// What to do instead of running: print `text` and exit with `exitCode`.
struct OptionsExit {
    int exitCode = 0;
    QString text;
};

// Parses the command line (arguments[0] is the program name).
std::variant<ServerOptions, OptionsExit> parseOptions(const QStringList &arguments);

// "500ms", "2s", "15m", "1h", or a bare number of seconds; -1 when invalid.
qint64 parseDurationMs(const QString &text);

} // namespace plix::devserver
