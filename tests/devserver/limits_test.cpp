// Connection limits: slow heads, silent connections and clients that do not
// read cannot hold the service's memory or connections for ever.
#include "raw_ws.h"
#include "server_test.h"

#include <QtCore/QJsonDocument>
#include <QtNetwork/QTcpSocket>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Replaces the limits through the options() hook with ones small enough to be reached within a
// test: 300 ms for a head, 800 ms of silence, 65536 unsent bytes.
class ShortLimitsTest : public ServerTest {
protected:
    DevServerOptions options() const override {
        DevServerOptions limits;
        limits.extraArguments = {u"--header-timeout"_s, u"300ms"_s, u"--idle-timeout"_s, u"800ms"_s,
                                 u"--send-buffer-limit"_s, u"65536"_s};
        return limits;
    }

    // Asks the service itself how many realtime sockets it holds, as the client's own socket state
    // says nothing about that. An answer without an items array counts as 0.
    int openSockets() { return int(server->dev("GET", u"/__dev/sockets"_s).data().toObject().value(u"items"_s).toArray().size()); }
};

TEST_F(ShortLimitsTest, SlowHeadsAndSilentConnectionsAreClosed) {
    struct Case {
        const char *name;
        QByteArray sent;
        QByteArray answerStart; // empty: closed without an answer
    };
    // The half head lacks only the blank line that ends it. The half body announces 10 bytes and
    // sends 4, so the service is left waiting for 6 that never come.
    const Case cases[] = {
        {"nothing sent", {}, {}},
        {"half a head", "GET /api/launch HTTP/1.1\r\nHost: x\r\n", "HTTP/1.1 408"},
        {"half a body", "POST /api/auth/logout HTTP/1.1\r\nContent-Length: 10\r\n\r\n{\"a\"", {}},
        {"idle after an answer", "GET /api/launch HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200"},
    };
    for (const Case &c : cases) {
        QTcpSocket socket;
        socket.connectToHost(u"127.0.0.1"_s, server->port());
        ASSERT_TRUE(socket.waitForConnected(5000)) << c.name;
        socket.write(c.sent);
        QByteArray answer;
        // Each poll drains the socket before it looks at the state, so the answer is collected
        // piece by piece while the connection is still open.
        EXPECT_TRUE(waitUntil([&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }, 5000)) << c.name;
        EXPECT_TRUE(answer.startsWith(c.answerStart)) << c.name << ": " << answer.left(40).toStdString();
    }
    // After four connections were cut, an ordinary request must still be served.
    EXPECT_EQ(server->get(u"/api/launch"_s).code(), 0);
}

TEST_F(ShortLimitsTest, ARealtimeClientThatPingsButNeverReadsIsClosed) {
    const auto user = server->signIn(u"deaf@example.com"_s);
    QTcpSocket socket;
    // What the client does not read stays with the service.
    socket.setReadBufferSize(1024);
    socket.connectToHost(u"127.0.0.1"_s, server->port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    ASSERT_TRUE(wsHandshake(socket, server->port(), user.accessToken));
    // The socket must be listed before the flood starts; otherwise the count of 0 that ends the
    // loop could mean "not there yet" instead of "closed".
    ASSERT_TRUE(waitUntil([&] { return openSockets() == 1; }, 5000));
    QByteArray pings;
    for (int i = 0; i < 500; ++i) {
        const QJsonObject ping{{u"version"_s, 1}, {u"type"_s, u"ping"_s},
                               {u"payload"_s, QJsonObject{{u"data"_s, QJsonObject{{u"sequence"_s, i}}}}}};
        pings += wsFrame(0x1, QJsonDocument(ping).toJson(QJsonDocument::Compact));
    }
    // Enough pongs to fill the system's socket buffers and then the limit.
    bool closed = false;
    // Bounds the test at 400 batches of 500 pings, 200,000 in all, should the service never close
    // the socket.
    for (int batch = 0; batch < 400 && !closed; ++batch) {
        socket.write(pings);
        socket.waitForBytesWritten(1000);
        closed = openSockets() == 0;
    }
    EXPECT_TRUE(closed);
}

// Does not take the short limits above, because the masked round needs a connection that stays
// open for 1500 ms.
class RawRealtimeTest : public ServerTest {};

TEST_F(RawRealtimeTest, AFrameWithoutAMaskClosesTheSocketWithAProtocolError) {
    const auto user = server->signIn(u"nomask@example.com"_s);
    const QByteArray ping = R"({"version":1,"type":"ping","payload":{"data":{"sequence":1}}})";
    // The masked round is the control: the same bytes with a proper mask must be answered, so the
    // close in the second round can only come from the missing mask.
    for (const bool masked : {true, false}) {
        QTcpSocket socket;
        socket.connectToHost(u"127.0.0.1"_s, server->port());
        ASSERT_TRUE(socket.waitForConnected(5000));
        ASSERT_TRUE(wsHandshake(socket, server->port(), user.accessToken));
        // A long masked frame first, so the offending head sits past a payload.
        socket.write(wsFrame(0x1, ping + QByteArray(300, ' ')) + wsFrame(0x1, ping, masked));
        QByteArray received;
        // For the masked round this wait is meant to run out: false after 1500 ms means the
        // connection was kept.
        const bool closed = waitUntil([&] {
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }, masked ? 1500 : 5000);
        if (masked) {
            EXPECT_FALSE(closed);
            EXPECT_TRUE(received.contains("pong"));
        } else {
            EXPECT_TRUE(closed);
            // A close frame: 0x88 is the final-frame bit with opcode 8, 0x02 the payload length,
            // and 0x03ea is 1002, the WebSocket code for a protocol error.
            EXPECT_TRUE(received.endsWith(QByteArray("\x88\x02\x03\xea", 4))) << received.toHex().toStdString();
        }
    }
}

} // namespace
} // namespace plix::test
