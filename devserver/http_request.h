#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QHostAddress>

namespace plix::devserver {

struct HttpRequest {
    QByteArray method;        // upper case as sent
    QString path;             // as sent, still percent-encoded, without the query
    QStringList segments;     // the path's segments, each decoded on its own
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased
    QByteArray body;
    QHostAddress remoteAddress;

    QByteArray header(const QByteArray &lowerName) const;
    QString queryValue(const QString &key) const;
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
};

class ApiError;

// The envelope every REST answer carries.
HttpResponse envelopeOk(const QJsonValue &data = QJsonValue::Null);
// The same with `data` given as JSON text.
HttpResponse envelopeOkText(const QByteArray &dataJson);
HttpResponse envelopeError(const ApiError &error);

QByteArray reasonPhrase(int status);

} // namespace plix::devserver
