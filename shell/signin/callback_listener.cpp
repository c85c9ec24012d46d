/*
 * Waits on a loopback port for the browser request that ends a sign-in flow. waitForCallback takes
 * one connection at a time, reads its head, judges it and answers it, and goes on to the next
 * until an outcome ends the wait. The helpers turn Qt's socket signals into a Deferred and await
 * it together with the flow's abort signal. open must succeed before host gives an address that
 * can be used.
 */
#include "shell/signin/callback_listener.h"

#include "core/async/deferred.h"
#include "core/time/clock.h"
#include "shell/commands/command_dispatcher.h"

#include <QtNetwork/QTcpSocket>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

// Connections are served in turn, so a peer that connects and stays silent holds up the next one
// for these 2 s at most, not for the rest of the flow.
constexpr qint64 kReadLimitMs = 2'000;
constexpr qint64 kWriteLimitMs = 1'000;
constexpr qint64 kChunkBytes = 1024;

// Invalid bytes decode to U+FFFD and so come back different: a lone FF returns as EF BF BD.
bool isUtf8(const QByteArray &bytes) {
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

} // namespace

CallbackListener::CallbackListener(Clock &clock) : clock_(clock) {
    server_.setMaxPendingConnections(8);
}

CallbackListener::~CallbackListener() = default;

bool CallbackListener::open() {
    // Port 0 lets the system pick a free port, which serverPort then reports.
    return server_.listen(QHostAddress(QHostAddress::LocalHost), 0) && server_.serverPort() != 0;
}

QString CallbackListener::host() const {
    return u"127.0.0.1:"_s + QString::number(server_.serverPort());
}

QCoro::Task<CallbackOutcome> CallbackListener::waitForCallback(QString callbackPath, QString state,
                                                               AbortSignal signal) {
    for (;;) {
        std::unique_ptr<QTcpSocket> socket = co_await nextConnection(signal);
        // Bound to 127.0.0.1, so only a local peer can come; checked all the same.
        if (!socket->peerAddress().isLoopback()) {
            socket->abort();
            continue;
        }
        const std::optional<QByteArray> head = co_await readHead(*socket, signal);
        const CallbackOutcome outcome = head ? parseCallback(*head, host(), callbackPath, state) : CallbackOutcome{};
        // Awaited before the outcome is returned, as the socket is destroyed with this scope and
        // unsent bytes could be lost.
        co_await answer(*socket, callbackAnswer(outcome.endsWait()), signal);
        if (outcome.endsWait())
            co_return outcome;
    }
}

QCoro::Task<std::unique_ptr<QTcpSocket>> CallbackListener::nextConnection(AbortSignal signal) {
    // newConnection is not repeated for a connection already queued, so the queue is checked
    // before waiting for the signal.
    if (!server_.hasPendingConnections()) {
        Deferred<bool> arrived;
        QObject context;
        QObject::connect(&server_, &QTcpServer::newConnection, &context, [arrived]() mutable { arrived.resolve(true); });
        QObject::connect(&server_, &QTcpServer::acceptError, &context,
                         [arrived]() mutable { arrived.resolve(false); });
        const bool accepted = co_await arrived.wait(signal);
        if (!accepted || !server_.hasPendingConnections())
            throw CommandError(u"listener_failed"_s);
    }
    std::unique_ptr<QTcpSocket> socket(server_.nextPendingConnection());
    // The server is the parent of the sockets it hands out and would delete this one with itself;
    // now the unique_ptr alone owns it.
    socket->setParent(nullptr);
    co_return socket;
}

QCoro::Task<std::optional<QByteArray>> CallbackListener::readHead(QTcpSocket &socket, AbortSignal signal) {
    Deferred<std::optional<QByteArray>> head;
    QByteArray buffer;
    // Declared after buffer and so destroyed before it: the connections end while the buffer they
    // write to still exists.
    QObject context;
    auto consume = [&socket, &buffer, head]() mutable {
        while (socket.bytesAvailable() > 0) {
            buffer.append(socket.read(kChunkBytes));
            // Checked after each chunk, so the buffer passes the limit by 1024 bytes at most.
            if (buffer.size() > kMaxCallbackBytes) {
                head.resolve(std::nullopt);
                return;
            }
            // The whole buffer is searched, since the blank line may be split between two chunks.
            if (buffer.contains("\r\n\r\n")) {
                head.resolve(isUtf8(buffer) ? std::optional(buffer) : std::nullopt);
                return;
            }
        }
    };
    QObject::connect(&socket, &QTcpSocket::readyRead, &context, consume);
    QObject::connect(&socket, &QTcpSocket::disconnected, &context, [head]() mutable { head.resolve(std::nullopt); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &context, [head]() mutable { head.resolve(std::nullopt); });
    const auto limit = clock_.createTimer();
    QObject::connect(limit.get(), &Timer::timeout, &context, [head]() mutable { head.resolve(std::nullopt); });
    limit->start(kReadLimitMs);
    // Bytes that came before readyRead was connected bring no new signal, so they are read now.
    consume();
    co_return co_await head.wait(signal);
}

QCoro::Task<> CallbackListener::answer(QTcpSocket &socket, QByteArray text, AbortSignal signal) {
    Deferred<> written;
    QObject context;
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &context, [&socket, written]() mutable {
        // bytesWritten also comes for part of the answer; only an empty write buffer counts as
        // done.
        if (socket.bytesToWrite() == 0)
            written.resolve();
    });
    // A peer that leaves or is too slow just ends the wait: the outcome was settled before the
    // answer.
    QObject::connect(&socket, &QTcpSocket::disconnected, &context, [written]() mutable { written.resolve(); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &context, [written]() mutable { written.resolve(); });
    const auto limit = clock_.createTimer();
    QObject::connect(limit.get(), &Timer::timeout, &context, [written]() mutable { written.resolve(); });
    limit->start(kWriteLimitMs);
    if (socket.write(text) < 0)
        written.resolve();
    co_await written.wait(signal);
    socket.disconnectFromHost();
}

} // namespace plix::shell
