// The network transport against a service of the test's own that answers too
// much: the limit holds while reading, not after the whole answer arrived.
#include "core/http/qt_network_transport.h"
#include "support/await.h"

#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr qint64 kLimit = 64 * 1024;

// Answers every connection with `head` and then `body`; with `endless`, keeps
// sending chunks of the body for as long as the client takes them.
class TinyServer {
public:
    TinyServer(QByteArray head, QByteArray body, bool endless) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [=, this] {
            QTcpSocket *socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [=] {
                if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                socket->write(head + body);
                if (endless)
                    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [=] {
                        if (socket->bytesToWrite() < body.size())
                            socket->write(body);
                    });
            });
        });
        server_.listen(QHostAddress::LocalHost);
    }

    QString url() const { return u"http://127.0.0.1:%1/api/spaces"_s.arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

TransportResponse fetch(const TinyServer &server) {
    QtNetworkTransport transport(kLimit);
    return test::await(transport.send(TransportRequest{HttpMethod::Get, server.url(), {}, std::nullopt, {}}), 5000);
}

TEST(TransportLimitsTest, AnAnswerPastTheLimitFailsWhileItIsStillArriving) {
    const QByteArray chunk(16 * 1024, 'x');
    struct Case {
        const char *name;
        QByteArray head;
        QByteArray body;
        bool endless;
    };
    const Case cases[] = {
        // The announced length alone is enough; the body never comes.
        {"announced", "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n\r\n", {}, false},
        {"unannounced, without end", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", chunk, true},
        {"announced honestly, without end", "HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n", chunk, true},
    };
    for (const Case &c : cases) {
        const TinyServer server(c.head, c.body, c.endless);
        try {
            fetch(server);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const ResponseTooLargeError &error) {
            EXPECT_EQ(error.name(), u"ResponseTooLargeError"_s) << c.name;
        } catch (const std::exception &other) {
            ADD_FAILURE() << c.name << ": " << other.what();
        }
    }
}

TEST(TransportLimitsTest, AnAnswerWithinTheLimitArrivesWhole) {
    const QByteArray body(kLimit, 'y');
    const TinyServer server("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n",
                            body, false);
    const TransportResponse response = fetch(server);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, body);
}

} // namespace
} // namespace plix
