// Bad HTTP input: every case gets an envelope (or a clean close), never a crash.
#include "server_test.h"

#include <QtCore/QJsonDocument>
#include <QtNetwork/QTcpSocket>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Sends malformed, oversized and oddly framed HTTP to the dev server and checks the status and
// envelope that come back. Well-formed requests with bad content go through the fixture's request
// calls, while broken framing is written byte by byte to a TCP socket, by raw() or by the test
// itself where timing or closing matters. Tests that feed a row of bad inputs end with an ordinary
// request, so a server that refuses them but then stops serving also fails.
class HttpInputTest : public ServerTest {
protected:
    // Sends raw bytes and returns what came back before the server closed
    // or the deadline passed.
    QByteArray raw(const QByteArray &bytes) {
        QTcpSocket socket;
        socket.connectToHost(u"127.0.0.1"_s, server->port());
        // An empty result fails the callers' check of the status line, so a refused connection is
        // not overlooked.
        if (!socket.waitForConnected(5000))
            return {};
        socket.write(bytes);
        QByteArray answer;
        // First wait: until the headers and the opening brace of a JSON body are there, or the
        // server has closed.
        waitUntil([&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState || answer.contains("\r\n\r\n{");
        });
        // Second wait: for the rest of the body. A connection kept open gives no close to wait
        // for, so a final brace counts as the end, with one second as the limit.
        waitUntil([&] {
            answer += socket.readAll();
            return answer.endsWith("}") || socket.state() == QAbstractSocket::UnconnectedState;
        }, 1000);
        return answer;
    }
};

TEST_F(HttpInputTest, UnknownPathsAndMethodsGetEnvelopes) {
    const auto missing = server->get(u"/api/nothing-here"_s);
    EXPECT_EQ(missing.httpStatus, 404);
    EXPECT_EQ(missing.code(), 404);
    // The path exists for GET, so the wrong method must give 405 rather than 404, even with no
    // token passed.
    const auto wrongMethod = server->request("DELETE", u"/api/spaces"_s);
    EXPECT_EQ(wrongMethod.httpStatus, 405);
    EXPECT_EQ(wrongMethod.code(), 405);
}

TEST_F(HttpInputTest, BadBodiesAreRefusedWith400) {
    const auto user = server->signIn(u"body@example.com"_s);
    // 2 MiB of letters is both large and not JSON; the table expects the same 400 as for a short
    // bad body.
    const QByteArray huge(2 * 1024 * 1024, 'x');
    struct Case {
        QByteArray method;
        QString path;
        QByteArray body;
    };
    const std::vector<Case> cases{
        {"PUT", u"/api/me/profile"_s, "not json"},
        {"PUT", u"/api/me/profile"_s, "[1,2]"},
        {"PUT", u"/api/me/profile"_s, R"({"nickname":5})"},
        {"PUT", u"/api/me/profile"_s, R"({"nickname":"   "})"},
        {"PUT", u"/api/me/profile"_s, R"({"nickname":"Ava","avatar":7})"},
        {"PUT", u"/api/me/profile"_s, "{\"nickname\":\"" + QByteArray(33, 'a') + "\"}"},
        {"PUT", u"/api/me/display-locale"_s, R"({"mode":"fr"})"},
        {"PUT", u"/api/me/display-locale"_s, R"({})"},
        {"PUT", u"/api/me/profile"_s, huge},
        // Names that would fake or reorder the text they are shown in.
        {"PUT", u"/api/me/profile"_s, "{\"nickname\":\"Ava\\u0000\"}"},
        {"PUT", u"/api/me/profile"_s, "{\"nickname\":\"\\u001b[31mAva\"}"},
        {"PUT", u"/api/me/profile"_s, "{\"nickname\":\"\\u202eavA\"}"},
        {"PUT", u"/api/me/profile"_s, "{\"nickname\":\"Ava\\nBen\"}"},
        {"PUT", u"/api/me/profile"_s, "{\"nickname\":\"Ava\\u2028Ben\"}"},
        {"PUT", u"/api/me/profile"_s, "{\"nickname\":\"\\u200b\"}"},
        {"PUT", u"/api/me/profile"_s, "{\"nickname\":\"A\\u0085va\"}"},
    };
    for (const auto &c : cases) {
        // Passed as a string because several bodies are not valid JSON and could not be built as
        // objects. fromLatin1() maps each byte to one character, so nothing is lost on the way.
        const auto response = server->request(c.method, c.path, QJsonValue(QString::fromLatin1(c.body)), user.accessToken);
        // Cut to 40 bytes to keep the 2 MiB case out of the failure output.
        EXPECT_EQ(response.httpStatus, 400) << c.body.left(40).toStdString();
        EXPECT_EQ(response.code(), 400) << c.body.left(40).toStdString();
    }
    // Still serving.
    EXPECT_EQ(server->get(u"/api/me/profile"_s, user.accessToken).code(), 0);
}

TEST_F(HttpInputTest, BrokenRequestsAreAnsweredAndClosed) {
    // Each entry breaks one thing: the request line, the target, the protocol, the length, the
    // transfer coding or the header size. The chunked body is correct HTTP, yet a 4xx is expected
    // for it too.
    const std::vector<QByteArray> requests{
        "NOT A REQUEST\r\n\r\n",
        "GET nothing HTTP/1.1\r\n\r\n",
        "GET / SPDY/9\r\n\r\n",
        "POST /api/auth/logout HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
        "POST /api/auth/logout HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
        "GET /api/spaces HTTP/1.1\r\nX-Big: " + QByteArray(20 * 1024, 'a') + "\r\n\r\n",
    };
    for (const auto &request : requests) {
        const QByteArray answer = raw(request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 4")) << request.left(40).toStdString();
        // The 4 skips the blank line between head and body. If it is missing, indexOf() gives -1,
        // parsing starts at byte 3 and fails, and the check on the code reports it.
        const auto body = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
        EXPECT_TRUE(body.value(u"code"_s).isDouble()) << request.left(40).toStdString();
    }
    EXPECT_EQ(server->get(u"/api/launch"_s).code(), 0);
}

TEST_F(HttpInputTest, KeepAliveServesSeveralRequestsOnOneConnection) {
    // Both requests go out in one write, so the second is already waiting when the first is
    // handled. Its Connection: close ends the exchange, which lets the loop below wait for the
    // disconnect.
    const QByteArray two = "GET /api/launch HTTP/1.1\r\nHost: x\r\n\r\nGET /api/launch/settings HTTP/1.1\r\nHost: x\r\n"
                           "Connection: close\r\n\r\n";
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, server->port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(two);
    QByteArray answer;
    EXPECT_TRUE(waitUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(answer.count("HTTP/1.1 200"), 2);
}

TEST_F(HttpInputTest, ABodyArrivingAfterAClosingHeadIsStillReadAndAnswered) {
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, server->port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // The head announces two body bytes and asks for a close, but the body is held back.
    socket.write("POST /api/auth/logout HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 2\r\n\r\n");
    ASSERT_TRUE(socket.waitForBytesWritten(5000));
    // Nothing is answered before the body.
    EXPECT_FALSE(socket.waitForReadyRead(300));
    // Exactly the two announced bytes, which complete the request.
    socket.write("{}");
    QByteArray answer;
    EXPECT_TRUE(waitUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }));
    // No status is pinned, as the request has no token; what counts is that an answer arrives
    // before the close.
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 ")) << answer.left(40).toStdString();
    EXPECT_TRUE(answer.contains("Connection: close"));
}

TEST_F(HttpInputTest, DevSurfaceNeedsTheAdminKey) {
    // No key, a wrong key, and the right key with one character added; the last would pass if only
    // the beginning were compared.
    for (const QByteArray &key : {QByteArray(), QByteArray("wrong-key-value"), server->adminKey().toLatin1() + "x"}) {
        DevServerFixture::Headers headers;
        // The empty key leaves the header out instead of sending it blank.
        if (!key.isEmpty())
            headers.append({"X-Plix-Dev-Key", key});
        const auto response = server->request("GET", u"/__dev/requests"_s, QJsonValue(QJsonValue::Undefined), {}, headers);
        EXPECT_EQ(response.httpStatus, 403);
        EXPECT_EQ(response.code(), 403);
    }
    EXPECT_EQ(server->dev("GET", u"/__dev/requests"_s).code(), 0);
}

} // namespace
} // namespace plix::test
