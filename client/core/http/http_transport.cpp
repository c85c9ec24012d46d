#include "core/http/http_transport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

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

QJsonValue parseJsonBody(const QByteArray &body) {
    // Wrapped in an array so that a bare scalar body parses as well.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        throw Error(u"SyntaxError"_s, u"Response body is not valid JSON"_s);
    return document.array().first();
}

NetworkError::NetworkError(QString message) : Error(u"NetworkError"_s, std::move(message)) {}

} // namespace plix
