#pragma once

#include <QtCore/QObject>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

// A loopback TCP relay in front of the local service. With `blackhole` set it
// swallows every byte both ways while keeping the connections open: to the
// client the service has gone silent without closing anything.
namespace plix::test {

class TcpRelay : public QObject {
public:
    explicit TcpRelay(quint16 targetPort) : targetPort_(targetPort) {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server_.serverPort(); }
    int connectionsAccepted() const { return accepted_; }

    bool blackhole = false;

private:
    void accept() {
        while (QTcpSocket *client = server_.nextPendingConnection()) {
            ++accepted_;
            auto *upstream = new QTcpSocket(client);
            upstream->connectToHost(QHostAddress::LocalHost, targetPort_);
            pipe(client, upstream);
            pipe(upstream, client);
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        }
    }
    void pipe(QTcpSocket *from, QTcpSocket *to) {
        QObject::connect(from, &QTcpSocket::readyRead, to, [this, from, to] {
            const QByteArray bytes = from->readAll();
            if (!blackhole)
                to->write(bytes);
        });
    }

    QTcpServer server_;
    quint16 targetPort_;
    int accepted_ = 0;
};

} // namespace plix::test
