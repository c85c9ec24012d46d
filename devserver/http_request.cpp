/*
 * Looks up values in a parsed request and builds the JSON envelope of code, message and data for
 * the answers.
 */
#include "devserver/http_request.h"

#include "devserver/api_error.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix::devserver {

// The comparison is exact, so pass the name in lower case. The first of repeated headers wins, and
// a missing header looks the same as an empty one.
QByteArray HttpRequest::header(const QByteArray &lowerName) const {
    for (const auto &[name, value] : headers) {
        if (name == lowerName)
            return value;
    }
    return {};
}

QString HttpRequest::queryValue(const QString &key) const {
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

HttpResponse envelopeOk(const QJsonValue &data) {
    QJsonObject body{{u"code"_s, 0}, {u"message"_s, u"ok"_s}, {u"data"_s, data}};
    return {200, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

// The text is spliced in unparsed and must be one valid JSON value: [1] gives
// {"code":0,"data":[1],"message":"ok"}.
HttpResponse envelopeOkText(const QByteArray &dataJson) {
    return {200, R"({"code":0,"data":)" + dataJson + R"(,"message":"ok"})"};
}

HttpResponse envelopeError(const ApiError &error) {
    // The extra fields go in first, so code, message and data replace any of the same name.
    QJsonObject body = error.topLevel();
    body.insert(u"code"_s, error.code());
    body.insert(u"message"_s, error.message());
    body.insert(u"data"_s, error.data());
    return {error.httpStatus(), QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

} // namespace plix::devserver
