#pragma once

#include "core/async/abort_signal.h"
#include "core/errors/error.h"
#include "core/http/http_headers.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <optional>

QT_BEGIN_NAMESPACE
class QThreadPool;
QT_END_NAMESPACE

namespace plix {

enum class HttpMethod { Get, Post, Put, Patch, Delete };

// "GET", "POST", "PUT", "PATCH" or "DELETE".
QString methodName(HttpMethod method);

struct TransportRequest {
    HttpMethod method = HttpMethod::Get;
    QString url; // fully encoded
    HttpHeaders headers;
    std::optional<QByteArray> body;
    AbortSignal signal;
};

struct TransportResponse {
    int status = 0;
    bool ok = false; // a 2xx status
    QByteArray body;
};

// Parses a response body as one JSON value; throws Error "SyntaxError" when
// it is not JSON. With a pool, a large body is parsed in parts on it.
QJsonValue parseJsonBody(const QByteArray &body, QThreadPool *pool = nullptr);

// No response arrived (connection, TLS or protocol failure). The message
// never holds the URL.
class NetworkError : public Error {
public:
    explicit NetworkError(QString message);
};

// The answer was larger than the client takes (its announced length or the
// bytes read so far); the rest was never read.
class ResponseTooLargeError : public Error {
public:
    explicit ResponseTooLargeError(qint64 limitBytes);
};

// Sends one HTTP request. Throws NetworkError when no response arrives and
// the signal's reason when it aborts; any status is a response.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual QCoro::Task<TransportResponse> send(TransportRequest request) = 0;
};

} // namespace plix
