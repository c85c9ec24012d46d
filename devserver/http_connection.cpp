/*
 * Turns the bytes of one TCP socket into requests and writes the answers back in order. Each
 * readyRead resumes readAvailable() where the state fields left it: throwing away an oversized
 * body, waiting for a complete head, or waiting for the body. waiting_ says whose turn it is: it
 * is set before a request is announced and cleared by respond() or drop(), and nothing is parsed
 * in between. Once closing_ is set, no new head is read.
 */
#include "devserver/http_connection.h"

#include "core/time/clock.h"
#include "devserver/api_error.h"

#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// Matches whole list items regardless of case, so "keep-alive, Upgrade" contains "upgrade". The
// token itself must be passed in lower case.
bool headerHasToken(const QByteArray &value, const QByteArray &token) {
    for (const auto &part : value.split(',')) {
        if (part.trimmed().toLower() == token)
            return true;
    }
    return false;
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, Clock &clock, const ConnectionLimits &limits, QObject *parent)
    : QObject(parent), socket_(socket), limits_(limits), headTimer_(clock.createTimer(this)),
      idleTimer_(clock.createTimer(this)) {
    // The connection owns the socket from here on, until takeSocket() releases it.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this] {
        touch();
        readAvailable();
    });
    connect(socket, &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(headTimer_.get(), &Timer::timeout, this, [this] { fail(408, u"The request head took too long."_s); });
    connect(idleTimer_.get(), &Timer::timeout, this, &HttpConnection::drop);
    idleTimer_->start(limits_.idleTimeoutMs);
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::touch() {
    // The idle limit applies only while the client has the turn, so a slow handler does not get
    // its connection dropped.
    if (!waiting_)
        idleTimer_->start(limits_.idleTimeoutMs);
}

void HttpConnection::onBytesWritten() {
    touch();
    // Reading was held back while the client left answers unread.
    if (socket_ && !waiting_ && socket_->bytesToWrite() <= limits_.maxUnsentBytes && socket_->bytesAvailable() > 0)
        readAvailable();
}

void HttpConnection::readAvailable() {
    if (!socket_ || waiting_)
        return;
    if (discardBytes_ > 0) {
        discardBytes_ -= socket_->read(qMin(discardBytes_, socket_->bytesAvailable())).size();
        if (discardBytes_ == 0)
            fail(400, u"The request body is too large."_s);
        return;
    }
    if (headBytes_ < 0) {
        // A request that asked to close was the last one; its body (below)
        // is still read, however it arrives.
        if (closing_ || socket_->bytesToWrite() > limits_.maxUnsentBytes)
            return;
        // Peeking leaves the bytes in place for a later attempt or for the WebSocket handshake.
        // The 4 extra bytes make room for the blank line, so a head of exactly 16384 bytes is
        // still accepted.
        const QByteArray peeked = socket_->peek(kMaxHeaderBytes + 4);
        const auto end = peeked.indexOf("\r\n\r\n");
        if (end < 0) {
            // The timer is started only when idle. Restarting it on each read would let a client
            // that trickles bytes hold the head open without end.
            if (peeked.size() > kMaxHeaderBytes)
                fail(431, u"The request headers are too large."_s);
            else if (!peeked.isEmpty() && !headTimer_->isActive())
                headTimer_->start(limits_.headerTimeoutMs);
            return;
        }
        headTimer_->stop();
        HttpRequest request;
        request.remoteAddress = socket_->peerAddress();
        if (!parseHead(peeked.left(end), request)) {
            fail(400, u"The request could not be read."_s);
            return;
        }
        const bool upgrade = headerHasToken(request.header("connection"), "upgrade") &&
                             headerHasToken(request.header("upgrade"), "websocket");
        if (upgrade) {
            // Leave the bytes in the socket for the WebSocket handshake. A
            // refused upgrade ends the connection: its bytes are still unread.
            waiting_ = true;
            closing_ = true;
            idleTimer_->stop();
            emit upgradeRequested(request);
            return;
        }
        if (!request.header("transfer-encoding").isEmpty()) {
            fail(400, u"Chunked request bodies are not supported; send Content-Length."_s);
            return;
        }
        const QByteArray length = request.header("content-length");
        bool ok = true;
        // A missing header means no body. Text or a number too large for 64 bits clears ok and is
        // refused below.
        const qint64 bodyLength = length.isEmpty() ? 0 : length.toLongLong(&ok);
        if (!ok || bodyLength < 0) {
            fail(400, u"The Content-Length header is not a number."_s);
            return;
        }
        if (bodyLength > limits_.maxBodyBytes) {
            if (bodyLength > kMaxDiscardBytes) {
                fail(400, u"The request body is too large."_s);
                return;
            }
            socket_->read(end + 4);
            discardBytes_ = bodyLength;
            // Part of the body may be buffered already, and no further readyRead is certain to
            // come for it.
            readAvailable();
            return;
        }
        socket_->read(end + 4);
        // Any value from 0 up marks the head as parsed, so the next readyRead goes straight to the
        // body check.
        headBytes_ = end + 4;
        bodyBytes_ = bodyLength;
        pending_ = std::move(request);
    }
    if (socket_->bytesAvailable() < bodyBytes_)
        return;
    pending_.body = socket_->read(bodyBytes_);
    // The state is settled before the signal, since a directly connected slot may call respond()
    // at once, and that does nothing unless waiting_ is set.
    headBytes_ = -1;
    waiting_ = true;
    idleTimer_->stop();
    emit requestReceived(pending_);
}

bool HttpConnection::parseHead(const QByteArray &head, HttpRequest &request) {
    const auto lines = head.split('\n');
    if (lines.isEmpty())
        return false;
    const auto requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return false;
    request.method = requestLine[0];
    const QByteArray target = requestLine[1];
    if (!target.startsWith('/'))
        return false;
    const auto question = target.indexOf('?');
    const QByteArray rawPath = question < 0 ? target : target.left(question);
    request.path = QString::fromLatin1(rawPath);
    if (question >= 0)
        request.query = QUrlQuery(QString::fromLatin1(target.mid(question + 1)));
    // Split before decoding, so an encoded slash stays inside its segment: /a%2Fb/c gives "a/b"
    // and "c". Empty segments are dropped.
    for (const auto &segment : rawPath.split('/')) {
        if (!segment.isEmpty())
            request.segments.append(QUrl::fromPercentEncoding(segment));
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const auto colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        request.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    // HTTP/1.0 closes by default and must ask for keep-alive; HTTP/1.1 stays open unless it asks
    // to close.
    if (requestLine[2] == "HTTP/1.0" && !headerHasToken(request.header("connection"), "keep-alive"))
        closing_ = true;
    if (headerHasToken(request.header("connection"), "close"))
        closing_ = true;
    return true;
}

// Does nothing without a request in progress, so an answer that arrives after drop() is ignored.
void HttpConnection::respond(const HttpResponse &response) {
    if (!socket_ || !waiting_)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                     reasonPhrase(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += closing_ ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    out += response.body;
    socket_->write(out);
    // Must precede touch(), which restarts the idle timer only when waiting_ is false.
    waiting_ = false;
    touch();
    if (closing_) {
        // Unlike abort(), this lets the written answer go out before the socket closes.
        socket_->disconnectFromHost();
        return;
    }
    // The next request may already be buffered.
    if (socket_->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::readAvailable, Qt::QueuedConnection);
}

void HttpConnection::drop() {
    if (!socket_)
        return;
    closing_ = true;
    waiting_ = false;
    socket_->abort();
    deleteLater();
}

QTcpSocket *HttpConnection::takeSocket() {
    QTcpSocket *socket = socket_;
    if (!socket)
        return nullptr;
    // Cut first, so that nothing the socket does later reaches this object. The caller takes over
    // ownership, as the parent is cleared too.
    disconnect(socket, nullptr, this, nullptr);
    headTimer_->stop();
    idleTimer_->stop();
    socket->setParent(nullptr);
    socket_ = nullptr;
    deleteLater();
    return socket;
}

void HttpConnection::fail(int status, const QString &message) {
    headTimer_->stop();
    closing_ = true;
    // No request need be in progress here, yet respond() requires waiting_; closing_ makes it end
    // the connection after the error.
    waiting_ = true;
    auto response = envelopeError(ApiError(status, 400, message));
    respond(response);
}

} // namespace plix::devserver
