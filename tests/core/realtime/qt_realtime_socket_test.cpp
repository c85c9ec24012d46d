/*
 * Drives the Qt websocket adapter over real loopback connections and checks what it reports for
 * the different ways a line can end. openObserved ties a new socket's signals to counters in an
 * Observed and then opens it. The tests wait for an expected count, call settle so that a surplus
 * signal would show, and compare. The fixture's server keeps its ends of the lines in peers, so a
 * test can act as the remote side. An ending from outside must give one close, an ending asked for
 * by the client none.
 */
#include "core/realtime/qt_realtime_socket.h"

#include "core/time/clock.h"
#include "support/await.h"

#include <QtCore/QPointer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Everything one adapter reported.
struct Observed {
    int opened = 0;
    int errors = 0;
    int closes = 0;
    // -1 is no websocket close code, so it shows that no close has been recorded.
    int closeCode = -1;
    QStringList messages;
};

// The signals are connected before open(), so even an immediate failure is counted. The lambdas
// write to seen by reference, so it must live as long as the socket can still signal. The tests
// never delete the socket; the QPointer turns null when it is gone.
QPointer<RealtimeSocket> openObserved(const QUrl &url, Observed &seen, QObject *context) {
    RealtimeSocket *socket = qtRealtimeSocketFactory(SystemClock::instance())(url, {u"mirelo.im.v1"_s});
    QObject::connect(socket, &RealtimeSocket::opened, context, [&seen] { ++seen.opened; });
    QObject::connect(socket, &RealtimeSocket::errorOccurred, context, [&seen](const QString &description) {
        EXPECT_EQ(description, u"websocket error");
        ++seen.errors;
    });
    QObject::connect(socket, &RealtimeSocket::closed, context, [&seen](int code, const QString &) {
        ++seen.closes;
        seen.closeCode = code;
    });
    QObject::connect(socket, &RealtimeSocket::messageReceived, context,
                     [&seen](const QString &text) { seen.messages << text; });
    socket->open();
    return socket;
}

// Lets late signals (a second error, a disconnect after the error) arrive.
void settle() {
    // The condition is never true, so the wait uses up its full 150 ms while events keep arriving.
    waitUntil([] { return false; }, 150);
    drainEvents();
}

class QtRealtimeSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port, which url() reads back from the server.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QWebSocketServer::newConnection, &context, [this] {
            while (QWebSocket *peer = server.nextPendingConnection())
                peers << peer;
        });
    }
    // A QWebSocketServer does not own the connections it hands out, so the fixture has to delete
    // them.
    void TearDown() override { qDeleteAll(peers); }
    QUrl url() const { return QUrl(u"ws://127.0.0.1:"_s + QString::number(server.serverPort()) + u"/ws"_s); }

    QObject context;
    QWebSocketServer server{u"test"_s, QWebSocketServer::NonSecureMode};
    QList<QWebSocket *> peers;
};

} // namespace

TEST_F(QtRealtimeSocketTest, ServerCloseIsReportedOnceAndTheSocketGoesAway) {
    Observed seen;
    QPointer<RealtimeSocket> socket = openObserved(url(), seen, &context);
    // The two ends learn of the handshake separately, so opened alone does not guarantee that
    // peers[0] exists yet.
    ASSERT_TRUE(waitUntil([&] { return seen.opened == 1 && !peers.isEmpty(); }));
    peers[0]->sendTextMessage(u"{\"type\":\"ready\"}"_s);
    // Sent after the text frame and before the close; the comparison of messages below holds only
    // if it was not reported as text.
    peers[0]->sendBinaryMessage("binary is not part of the protocol");
    ASSERT_TRUE(waitUntil([&] { return !seen.messages.isEmpty(); }));
    EXPECT_TRUE(socket->send(u"{\"type\":\"ping\"}"_s));
    peers[0]->close(QWebSocketProtocol::CloseCodeGoingAway, u"bye"_s);
    ASSERT_TRUE(waitUntil([&] { return seen.closes == 1; }));
    settle();
    EXPECT_EQ(seen.closes, 1);
    // 1001 is the number behind CloseCodeGoingAway, so the peer's own code must come through.
    EXPECT_EQ(seen.closeCode, 1001);
    EXPECT_EQ(seen.messages, QStringList{u"{\"type\":\"ready\"}"_s});
    EXPECT_TRUE(waitUntil([&] { return socket.isNull(); }));
}

TEST_F(QtRealtimeSocketTest, FailedOpeningsEndWithExactlyOneClose) {
    // Nothing listening; a peer that drops the handshake; a peer that answers
    // the upgrade with an HTTP error.
    QTcpServer dropper;
    ASSERT_TRUE(dropper.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&dropper, &QTcpServer::newConnection, &context, [&] {
        // Aborting at once cuts the connection before any handshake answer is written.
        while (QTcpSocket *peer = dropper.nextPendingConnection())
            peer->abort();
    });
    QTcpServer refuser;
    ASSERT_TRUE(refuser.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&refuser, &QTcpServer::newConnection, &context, [&] {
        while (QTcpSocket *peer = refuser.nextPendingConnection()) {
            // The refusal is sent once request bytes have arrived, so the client gets an HTTP
            // answer to its upgrade instead of a bare disconnect.
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] {
                peer->readAll();
                peer->write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                peer->disconnectFromHost();
            });
        }
    });
    QTcpServer unused;
    ASSERT_TRUE(unused.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = unused.serverPort();
    // Listening and closing again yields a port number that was free a moment ago, so connecting
    // to it should be refused.
    unused.close();

    const quint16 ports[] = {closedPort, dropper.serverPort(), refuser.serverPort()};
    for (quint16 port : ports) {
        Observed seen;
        QPointer<RealtimeSocket> socket =
            openObserved(QUrl(u"ws://127.0.0.1:"_s + QString::number(port) + u"/ws"_s), seen, &context);
        ASSERT_TRUE(waitUntil([&] { return seen.closes > 0; })) << port;
        settle();
        EXPECT_EQ(seen.closes, 1) << port;
        // An error signal is optional here, but a second one for the same failure is not allowed.
        EXPECT_LE(seen.errors, 1) << port;
        EXPECT_EQ(seen.opened, 0) << port;
        // 1000 means a normal closure, which a failed opening must not be mistaken for.
        EXPECT_NE(seen.closeCode, 1000) << port;
        EXPECT_TRUE(waitUntil([&] { return socket.isNull(); })) << port;
    }
}

TEST_F(QtRealtimeSocketTest, OversizedMessagesCloseTheLine) {
    Observed seen;
    QPointer<RealtimeSocket> socket = openObserved(url(), seen, &context);
    ASSERT_TRUE(waitUntil([&] { return seen.opened == 1 && !peers.isEmpty(); }));
    // An x takes one byte in UTF-8, so the message is exactly one byte over the limit.
    const QString huge(int(QtRealtimeSocket::kMaxIncomingMessageBytes) + 1, u'x');
    peers[0]->sendTextMessage(huge);
    ASSERT_TRUE(waitUntil([&] { return seen.closes == 1; }));
    settle();
    EXPECT_TRUE(seen.messages.isEmpty());
    EXPECT_EQ(seen.closes, 1);
}

TEST_F(QtRealtimeSocketTest, AClientCloseIsSilentAndReachesThePeer) {
    Observed seen;
    QPointer<RealtimeSocket> socket = openObserved(url(), seen, &context);
    ASSERT_TRUE(waitUntil([&] { return seen.opened == 1 && !peers.isEmpty(); }));
    socket->close(1000, u"client closed"_s);
    // If the object still exists after close(), it must refuse to send; if it is already gone
    // there is nothing to ask.
    EXPECT_FALSE(socket.isNull() ? false : socket->send(u"late"_s));
    ASSERT_TRUE(waitUntil([&] { return peers[0]->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(peers[0]->closeCode(), QWebSocketProtocol::CloseCodeNormal);
    EXPECT_EQ(peers[0]->closeReason(), u"client closed");
    settle();
    // Called from the test body, its deferred deletion waits for the outer loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(socket.isNull());
    // The client asked for this ending, so no closed signal comes back even though the peer
    // completed the close.
    EXPECT_EQ(seen.closes, 0);
    EXPECT_EQ(seen.errors, 0);
}

TEST_F(QtRealtimeSocketTest, ACloseRightAfterOpeningIsSilent) {
    // The line may not even be made yet: the TLS backend can still be loading.
    Observed seen;
    QPointer<RealtimeSocket> socket = openObserved(url(), seen, &context);
    // The event loop has not run since open(), so the handshake cannot have finished when the
    // close is requested.
    socket->close(1000, u"client closed"_s);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(socket.isNull());
    // The counters only go up from 0, so a sum of 0 means that none of the three signals came.
    EXPECT_EQ(seen.opened + seen.closes + seen.errors, 0);
}
