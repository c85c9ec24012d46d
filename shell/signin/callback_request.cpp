/*
 * Turns the raw text of one HTTP request into a CallbackOutcome and builds the page sent back for
 * it. parseCallback checks size, request line, Host header, path and `state` in that order, and
 * looks at `error` and `code` only once all of them hold. Each failed check gives the same Invalid
 * outcome, which does not end the wait, so a stray request cannot finish the flow.
 */
#include "shell/signin/callback_request.h"

#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <optional>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

using Kind = CallbackOutcome::Kind;

// Keeps the query as an ordered list rather than a map, so repeated names stay visible to count().
struct Parameters {
    QList<std::pair<QString, QString>> items;

    qsizetype count(const QString &name) const {
        return std::count_if(items.begin(), items.end(), [&](const auto &item) { return item.first == name; });
    }
    // Defined only for a name given exactly once, with a non-empty value:
    // a repeated parameter is never resolved by picking one.
    std::optional<QString> single(const QString &name) const {
        if (count(name) != 1)
            return std::nullopt;
        const auto it =
            std::find_if(items.begin(), items.end(), [&](const auto &item) { return item.first == name; });
        if (it->second.isEmpty())
            return std::nullopt;
        return it->second;
    }
};

bool hostMatches(const QList<QByteArray> &lines, const QString &host) {
    int hosts = 0;
    bool matches = false;
    // Starts at 1 to skip the request line. Two Host lines fail even when both are right, because
    // the count must be exactly one.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0 || lines[i].left(colon).toLower() != "host")
            continue;
        ++hosts;
        matches = QString::fromUtf8(lines[i].mid(colon + 1)).trimmed() == host;
    }
    return hosts == 1 && matches;
}

} // namespace

CallbackOutcome parseCallback(const QByteArray &request, const QString &host, const QString &callbackPath,
                              const QString &state) {
    const CallbackOutcome invalid{};
    if (request.size() > kMaxCallbackBytes)
        return invalid;
    const QList<QByteArray> lines = request.split('\n');
    QList<QByteArray> trimmed;
    // Lines may end in CRLF or a bare LF; a "\r" left on would make the "HTTP/1.1" comparison
    // fail.
    for (const QByteArray &line : lines)
        trimmed << (line.endsWith('\r') ? line.chopped(1) : line);
    const QList<QByteArray> requestLine = trimmed.value(0).split(' ');
    if (requestLine.size() != 3 || requestLine[0] != "GET" || requestLine[2] != "HTTP/1.1")
        return invalid;
    if (!hostMatches(trimmed, host))
        return invalid;

    // The request line carries only path and query, so the checked host is put in front to get a
    // full URL. FullyDecoded below then turns a code sent as "4%2F0" into "4/0".
    const QUrl url(u"http://"_s + host + QString::fromUtf8(requestLine[1]), QUrl::StrictMode);
    if (!url.isValid() || url.path() != callbackPath || url.hasFragment())
        return invalid;
    Parameters query;
    for (const auto &[name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        query.items.append({name, value});

    // A missing, empty or repeated `state` is nullopt, which equals no string, so it fails here
    // too.
    if (query.single(u"state"_s) != state)
        return invalid;
    if (const auto error = query.single(u"error"_s)) {
        if (query.count(u"code"_s) > 0)
            return invalid;
        return {*error == u"access_denied" ? Kind::Cancelled : Kind::ProviderDenied, {}};
    }
    // Reached with `error` present only when it is empty or repeated; a `code` beside it is not
    // accepted.
    if (query.count(u"error"_s) > 0)
        return invalid;
    if (const auto code = query.single(u"code"_s))
        return {Kind::Code, *code};
    return invalid;
}

QByteArray callbackAnswer(bool endsWait) {
    const QByteArray body = endsWait ? "You can close this tab and return to Plix."
                                     : "Invalid sign-in callback. Return to Plix and try again.";
    // Content-Length counts the bytes of the body, so it must be taken from the same text that is
    // appended last.
    return QByteArray(endsWait ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 400 Bad Request\r\n") +
           "Content-Type: text/plain; charset=utf-8\r\n"
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
           "Cache-Control: no-store\r\n"
           "Referrer-Policy: no-referrer\r\n"
           "Content-Security-Policy: default-src 'none'\r\n"
           "Connection: close\r\n"
           "\r\n" + body;
}

} // namespace plix::shell
