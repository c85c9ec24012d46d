#include "devserver/options.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// More would only make the seeding take minutes.
constexpr int kMaxScaleIslands = 10000;

// Upper limit of 366 days for a duration, 31,622,400,000 ms.
constexpr qint64 kMaxDurationMs = 366LL * 24 * 3600 * 1000;

// Puts the problem before the full help text, with exit code 2 to tell a usage error from
// requested help, which exits with 0.
OptionsExit usageError(const QCommandLineParser &parser, const QString &problem) {
    return {2, u"plix-devserver: "_s + problem + u"\n\n"_s + parser.helpText()};
}

} // namespace

// Surrounding spaces are dropped, but a sign, a fraction or a space before the unit is refused. At
// most 12 digits are accepted, so the conversion to qint64 cannot overflow. "15m" gives 15 *
// 60,000 = 900,000, and a bare "90" counts as seconds and gives 90,000. Zero passes here as 0;
// callers that need a positive duration must check for it.
qint64 parseDurationMs(const QString &text) {
    static const QRegularExpression shape(u"^(\\d{1,12})(ms|s|m|h)?$"_s);
    const auto match = shape.match(text.trimmed());
    if (!match.hasMatch())
        return -1;
    const qint64 value = match.captured(1).toLongLong();
    const QString unit = match.captured(2);
    qint64 factor = 1000;
    if (unit == u"ms"_s)
        factor = 1;
    else if (unit == u"m"_s)
        factor = 60'000;
    else if (unit == u"h"_s)
        factor = 3'600'000;
    // Dividing the limit instead of multiplying the value keeps the check itself from overflowing.
    // For hours the limit is 31,622,400,000 / 3,600,000 = 8784, so "8784h" passes and "8785h"
    // gives -1.
    if (value > kMaxDurationMs / factor)
        return -1;
    return value * factor;
}

std::variant<ServerOptions, OptionsExit> parseOptions(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"The local Plix service: REST under /api/, realtime on /ws, state in SQLite.\n"
        "Prints \"listening http://HOST:PORT\" as the first line of standard output and\n"
        "\"admin key KEY\" as the second; the test-control surface under /__dev/ accepts\n"
        "loopback callers sending that key in the header X-Plix-Dev-Key."_s);
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Show this help."_s);
    const QCommandLineOption listen(u"listen"_s,
        u"Address and port to listen on (default 127.0.0.1:0; port 0 picks a free one)."_s,
        u"HOST:PORT"_s);
    const QCommandLineOption data(u"data"_s,
        u"Keep the database in DIR (created if missing). Without it, a fresh temporary database."_s,
        u"DIR"_s);
    const QCommandLineOption seed(u"seed"_s,
        u"Add demo data: \"demo\", or \"scale:N\" for the demo and N more islands of its first user,\n"
          "each with 200 messages (idempotent on an existing database)."_s, u"NAME"_s);
    const QCommandLineOption fixedOtp(u"fixed-otp"_s,
        u"Use this six-digit one-time code for every sign-in (tests only)."_s, u"CODE"_s);
    const QCommandLineOption adminKey(u"admin-key"_s,
        u"Key for the /__dev/ surface, at least 8 characters (default: random per run)."_s, u"KEY"_s);
    const QCommandLineOption tokenTtl(u"token-ttl"_s,
        u"Access token lifetime, e.g. 2s, 15m (default 15m)."_s, u"DURATION"_s);
    const QCommandLineOption refreshTtl(u"refresh-ttl"_s,
        u"Refresh token lifetime (default 720h)."_s, u"DURATION"_s);
    const QCommandLineOption heartbeat(u"heartbeat-ms"_s,
        u"Heartbeat interval announced in the realtime \"ready\" frame, 1000 to 600000 (default 25000)."_s, u"MS"_s);
    const QCommandLineOption headerTimeout(u"header-timeout"_s,
        u"Time a request head may take to arrive, from its first byte (default 10s)."_s, u"DURATION"_s);
    const QCommandLineOption idleTimeout(u"idle-timeout"_s,
        u"Close a connection with no traffic for this long (default 120s)."_s, u"DURATION"_s);
    const QCommandLineOption sendLimit(u"send-buffer-limit"_s,
        u"Bytes of unread answers one socket may hold before it stops being served (default 8388608)."_s,
        u"BYTES"_s);
    const QCommandLineOption launch(u"launch"_s,
        u"Launch configuration JSON file, read at every request so it can be edited live."_s,
        u"FILE"_s);
    parser.addOptions({help, listen, data, seed, fixedOtp, adminKey, tokenTtl, refreshTtl, heartbeat, headerTimeout, idleTimeout,
                       sendLimit, launch});

    if (!parser.parse(arguments))
        return usageError(parser, parser.errorText());
    if (parser.isSet(help))
        return OptionsExit{0, parser.helpText()};
    if (!parser.positionalArguments().isEmpty())
        return usageError(parser, u"unexpected argument "_s + parser.positionalArguments().first());

    ServerOptions options;
    if (parser.isSet(listen)) {
        const QString value = parser.value(listen);
        const auto colon = value.lastIndexOf(u':');
        bool portOk = false;
        const uint port = colon < 0 ? 0 : value.mid(colon + 1).toUInt(&portOk);
        QString host = colon < 0 ? QString() : value.left(colon);
        if (host.startsWith(u'[') && host.endsWith(u']'))
            host = host.mid(1, host.size() - 2);
        QHostAddress address;
        if (!portOk || port > 65535 || !address.setAddress(host))
            return usageError(parser, u"--listen needs HOST:PORT with a numeric address"_s);
        options.address = address;
        options.port = static_cast<quint16>(port);
    }
    options.dataDir = parser.value(data);
    if (parser.isSet(seed)) {
        const QString value = parser.value(seed);
        bool countOk = false;
        const int count = value.startsWith(u"scale:"_s) ? value.mid(6).toInt(&countOk) : 0;
        if (value == u"demo"_s) {
            options.seed = value;
        } else if (countOk && count >= 1 && count <= kMaxScaleIslands) {
            options.seed = u"demo"_s;
            options.scaleIslands = count;
        } else {
            return usageError(parser, u"--seed takes \"demo\" or \"scale:N\" (N from 1 to %1)"_s.arg(kMaxScaleIslands));
        }
    }
    if (parser.isSet(fixedOtp)) {
        static const QRegularExpression sixDigits(u"^\\d{6}$"_s);
        options.fixedOtp = parser.value(fixedOtp);
        if (!sixDigits.match(options.fixedOtp).hasMatch())
            return usageError(parser, u"--fixed-otp needs six digits"_s);
    }
    if (parser.isSet(adminKey)) {
        options.adminKey = parser.value(adminKey);
        if (options.adminKey.size() < 8)
            return usageError(parser, u"--admin-key needs at least 8 characters"_s);
    }
    const auto duration = [&](const QCommandLineOption &option, qint64 &target) {
        if (!parser.isSet(option))
            return true;
        target = parseDurationMs(parser.value(option));
        return target > 0;
    };
    if (!duration(tokenTtl, options.tokenTtlMs))
        return usageError(parser, u"--token-ttl needs a positive duration such as 2s or 15m"_s);
    if (!duration(refreshTtl, options.refreshTtlMs))
        return usageError(parser, u"--refresh-ttl needs a positive duration"_s);
    if (parser.isSet(heartbeat)) {
        bool ok = false;
        options.heartbeatMs = parser.value(heartbeat).toLongLong(&ok);
        // The client never pings faster than once a second.
        if (!ok || options.heartbeatMs < 1000 || options.heartbeatMs > 600'000)
            return usageError(parser, u"--heartbeat-ms needs a number from 1000 to 600000"_s);
    }
    if (!duration(headerTimeout, options.limits.headerTimeoutMs))
        return usageError(parser, u"--header-timeout needs a positive duration"_s);
    if (!duration(idleTimeout, options.limits.idleTimeoutMs))
        return usageError(parser, u"--idle-timeout needs a positive duration"_s);
    if (parser.isSet(sendLimit)) {
        bool ok = false;
        options.limits.maxUnsentBytes = parser.value(sendLimit).toLongLong(&ok);
        if (!ok || options.limits.maxUnsentBytes < 1024)
            return usageError(parser, u"--send-buffer-limit needs a number of bytes, at least 1024"_s);
    }
    options.launchFile = parser.value(launch);
    return options;
}

} // namespace plix::devserver
