#include "core/http/http_transport.h"

#include "core/http/json_parts.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix {

QString methodName(HttpMethod method) {
    switch (method) {
    case HttpMethod::Get:
        return u"GET"_s;
    case HttpMethod::Post:
        return u"POST"_s;
    case HttpMethod::Put:
        return u"PUT"_s;
    case HttpMethod::Patch:
        return u"PATCH"_s;
    case HttpMethod::Delete:
        return u"DELETE"_s;
    }
    return {};
}

QJsonValue parseJsonBody(const QByteArray &body, QThreadPool *pool) {
    if (pool) {
        if (std::optional<QJsonValue> value = parseJsonInParts(body, pool))
            return *std::move(value);
    }
    const auto invalid = [] { return Error(u"SyntaxError"_s, u"Response body is not valid JSON"_s); };
    QJsonParseError error;
    const qsizetype start = std::find_if_not(body.cbegin(), body.cend(), isJsonSpace) - body.cbegin();
    if (start < body.size() && (body[start] == '{' || body[start] == '[')) {
        // Parsed in place: copying a large answer into a wrapper adds a tenth to its parse.
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            throw invalid();
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    // QJsonDocument holds only objects and arrays: a bare scalar is parsed inside one.
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        throw invalid();
    return document.array().first();
}

NetworkError::NetworkError(QString message) : Error(u"NetworkError"_s, std::move(message)) {}

ResponseTooLargeError::ResponseTooLargeError(qint64 limitBytes)
    : Error(u"ResponseTooLargeError"_s, u"The answer is larger than %1 bytes"_s.arg(limitBytes)) {}

} // namespace plix
