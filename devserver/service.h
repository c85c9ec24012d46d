#pragma once

#include "devserver/clock_offset.h"
#include "devserver/faults.h"
#include "devserver/http_request.h"
#include "devserver/options.h"
#include "devserver/request_log.h"
#include "devserver/router.h"

#include <QtCore/QObject>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <memory>

namespace plix::devserver {

class Database;
class HttpConnection;
class HttpServer;
class IslandPins;
class Messages;
class OAuthProvider;
class OtpService;
class ReadPool;
class RealtimeHub;
class Spaces;
class TokenService;
class Users;
class UploadStorage;
struct ServiceContext;

// The whole local service: database, routes, realtime hub and the test
// controls, behind one listening port.
class Service : public QObject {
    Q_OBJECT
public:
    // Opens or creates the database and seeds it when asked. Throws
    // StorageError.
    explicit Service(ServerOptions options, QObject *parent = nullptr);
    ~Service() override;

    bool listen(QString *error);
    quint16 port() const;
    // The object storage's own origin (another port on the same address).
    QString storageOrigin() const;
    const QString &adminKey() const { return adminKey_; }

private:
    void handleRequest(HttpConnection *connection, const HttpRequest &request);
    void handleUpgrade(HttpConnection *connection, const HttpRequest &request);
    void answer(HttpConnection *connection, const HttpRequest &request, const std::optional<Fault> &fault);
    void finish(HttpConnection *connection, const HttpRequest &request, const HttpResponse &response, bool drop);
    void answerOAuth(HttpConnection *connection, const HttpRequest &request);
    void later(HttpConnection *connection, qint64 ms, std::function<void(HttpConnection *)> run);
    std::optional<Caller> authorize(const HttpRequest &request, const Route &route);
    std::optional<Caller> bearerCaller(const QByteArray &authorization, bool &present);
    bool devAllowed(const HttpRequest &request) const;

    ServerOptions options_;
    QString adminKey_;
    std::unique_ptr<QTemporaryDir> temporaryData_;
    OffsetClock clock_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<TokenService> tokens_;
    std::unique_ptr<OtpService> otp_;
    std::unique_ptr<Users> users_;
    std::unique_ptr<Spaces> spaces_;
    std::unique_ptr<Messages> messages_;
    std::unique_ptr<IslandPins> pins_;
    std::unique_ptr<OAuthProvider> oauth_;
    UploadStorage *uploads_ = nullptr;
    FaultTable faults_;
    RequestLog requests_;
    RealtimeHub *hub_ = nullptr;
    HttpServer *http_ = nullptr;
    std::unique_ptr<ServiceContext> context_;
    Router router_;
    // Last, so its workers stop before anything their jobs use goes away.
    std::unique_ptr<ReadPool> reads_;
};

} // namespace plix::devserver
