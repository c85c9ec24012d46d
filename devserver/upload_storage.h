#pragma once

#include "devserver/http_request.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtNetwork/QHostAddress>

namespace plix {
class Clock;
}

namespace plix::devserver {

class Database;
class HttpConnection;
class HttpServer;

// The object storage of the local service: signs upload forms, takes the
// form posts on a port of its own (as a storage host is another origin than
// the API), checks signature, expiry and size, and serves stored objects back.
class UploadStorage : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSignatureTtlMs = 10 * 60 * 1000;
    static constexpr qint64 kMaxObjectBytes = 60 * 1024 * 1024;

    // What the tests switch: how signatures are handed out and how the
    // storage answers.
    struct Switches {
        QString signature = QStringLiteral("ok"); // ok, fail, malformed, badSignature, foreignHost
        QString storage = QStringLiteral("ok");   // ok, 403, 413, slow
        qint64 slowMs = 0;
        QString transcript = QStringLiteral("canned"); // canned, empty, unsupported
    };

    UploadStorage(Database &db, Clock &clock, QObject *parent = nullptr);
    ~UploadStorage() override;

    bool listen(const QHostAddress &address);
    QString origin() const;

    // The signature answer for one upload; throws ApiError.
    QJsonObject sign(const QString &userNo, const QString &scene, const QString &fileName);
    // Whether an object with this key was stored (a send may refer only to those).
    bool hasObject(const QString &objectKey);

    Switches &switches() { return switches_; }

private:
    void handle(HttpConnection *connection, const HttpRequest &request);
    HttpResponse store(const HttpRequest &request);
    HttpResponse serve(const HttpRequest &request);

    Database &db_;
    Clock &clock_;
    QByteArray key_;
    Switches switches_;
    HttpServer *server_ = nullptr;
    QHostAddress address_;
};

} // namespace plix::devserver
