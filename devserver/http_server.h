#pragma once

#include "devserver/http_request.h"
#include "devserver/options.h"

#include <QtCore/QObject>
#include <QtNetwork/QTcpServer>

#include <functional>

namespace plix {
class Clock;
}

namespace plix::devserver {

class HttpConnection;

// Accepts TCP connections and turns them into HttpConnections. Requests and
// WebSocket upgrades go to the two handlers; a handler answers through the
// connection, now or later (the connection is a QPointer-safe QObject).
class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(HttpConnection *, const HttpRequest &)>;

    HttpServer(Clock &clock, const ConnectionLimits &limits, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return server_.serverPort(); }
    QString errorString() const { return server_.errorString(); }

    void setRequestHandler(Handler handler) { onRequest_ = std::move(handler); }
    void setUpgradeHandler(Handler handler) { onUpgrade_ = std::move(handler); }

private:
    void acceptPending();

    Clock &clock_;
    ConnectionLimits limits_;
    QTcpServer server_;
    Handler onRequest_;
    Handler onUpgrade_;
};

} // namespace plix::devserver
