/*
 * Listens for TCP connections and wraps each accepted socket in an HttpConnection, whose two
 * signals are passed to whichever handlers are set when they fire.
 */
#include "devserver/http_server.h"

#include "devserver/http_connection.h"

namespace plix::devserver {

HttpServer::HttpServer(Clock &clock, const ConnectionLimits &limits, QObject *parent)
    : QObject(parent), clock_(clock), limits_(limits) {
    connect(&server_, &QTcpServer::newConnection, this, &HttpServer::acceptPending);
}

bool HttpServer::listen(const QHostAddress &address, quint16 port) {
    return server_.listen(address, port);
}

void HttpServer::acceptPending() {
    // One newConnection signal can stand for several waiting sockets, so the loop runs until the
    // queue returns null.
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        auto *connection = new HttpConnection(socket, clock_, limits_, this);
        connect(connection, &HttpConnection::requestReceived, this,
                [this, connection](const HttpRequest &request) {
                    // Calling an empty std::function throws, so an unset handler is passed over.
                    if (onRequest_)
                        onRequest_(connection, request);
                });
        connect(connection, &HttpConnection::upgradeRequested, this,
                [this, connection](const HttpRequest &request) {
                    if (onUpgrade_)
                        onUpgrade_(connection, request);
                });
    }
}

} // namespace plix::devserver
