/*
 * Wraps a QWebSocket so that its overlapping signals end in a single closing report. Connection
 * signals lead to finish(), which works out the close code, schedules deletion and emits closed();
 * close() takes the other way out and emits nothing. finished_ silences reports to the user, while
 * disposing_ makes the deletion happen once. The object deletes itself, so holders need a pointer
 * that notices this.
 */
#include "core/realtime/qt_realtime_socket.h"

#include "core/http/tls_backend.h"
#include "core/realtime/realtime_log.h"
#include "core/time/clock.h"

#include <QtNetwork/QNetworkRequest>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketHandshakeOptions>

using namespace Qt::StringLiterals;

namespace plix {

QtRealtimeSocket::QtRealtimeSocket(QUrl url, QStringList protocols, Clock &clock)
    : url_(std::move(url)), protocols_(std::move(protocols)), lingerTimer_(clock.createTimer(this)) {
    // Runs when the peer has not completed the closing handshake in time; close() has cut the
    // ordinary handlers by then, so abort() reports nothing to the user.
    QObject::connect(lingerTimer_.get(), &Timer::timeout, this, [this] {
        socket_->abort();
        dispose();
    });
}

QtRealtimeSocket::~QtRealtimeSocket() {
    // Going away with the socket: nothing may reach users from here on.
    finished_ = true;
    // The QWebSocket member is destroyed after this body, while connections to this object still
    // exist. Without the cut, signals from its teardown could run handlers on a half-destroyed
    // object.
    if (socket_)
        QObject::disconnect(socket_.get(), nullptr, this, nullptr);
}

void QtRealtimeSocket::open() {
    TlsBackend::instance().whenLoaded(this, [this] {
        // close() may have come while the backend was loading; in that case no QWebSocket is made.
        if (!finished_)
            openSocket();
    });
}

void QtRealtimeSocket::openSocket() {
    socket_ = std::make_unique<QWebSocket>(QString(), QWebSocketProtocol::VersionLatest);
    QWebSocket *socket = socket_.get();
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingFrameBytes);

    QObject::connect(socket, &QWebSocket::connected, this, [this] {
        opened_ = true;
        if (!finished_)
            emit opened();
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        if (!finished_)
            emit messageReceived(text);
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) { onError(); });
    // An ending can show up here, in the state change below or in the queued check after an error.
    // The first to reach finish() reports it and the rest return early.
    QObject::connect(socket, &QWebSocket::disconnected, this, [this] { finish(); });
    QObject::connect(socket, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            finish();
    });

    QWebSocketHandshakeOptions options;
    options.setSubprotocols(protocols_);
    socket->open(QNetworkRequest(url_), options);
}

bool QtRealtimeSocket::send(const QString &text) {
    if (finished_ || !socket_ || socket_->state() != QAbstractSocket::ConnectedState)
        return false;
    // For an empty text zero bytes is the expected result, so it counts as sent.
    return socket_->sendTextMessage(text) > 0 || text.isEmpty();
}

void QtRealtimeSocket::close(int code, const QString &reason) {
    if (disposing_)
        return;
    // Set before anything else so that finish() can no longer emit closed() for an ending the user
    // asked for.
    finished_ = true;
    if (!socket_ || socket_->state() == QAbstractSocket::UnconnectedState) {
        dispose();
        return;
    }
    // Wait for the peer's answer to finish the handshake, but not forever.
    QObject::disconnect(socket_.get(), nullptr, this, nullptr);
    // Connected before the close call below, so a state change made during that call is not
    // missed.
    QObject::connect(socket_.get(), &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            dispose();
    });
    lingerTimer_->start(kCloseLingerMs);
    socket_->close(QWebSocketProtocol::CloseCode(code), reason);
}

void QtRealtimeSocket::onError() {
    if (finished_)
        return;
    // Qt 6.4 tells a refused upgrade only in the text of its error.
    if (!opened_ && socket_->errorString().contains(u"status code: 401"_s))
        refusedForToken_ = true;
    // Only the report is limited to once. The check for 401 above runs for each error until the
    // end, so a second error can still mark the token as refused.
    if (!errorReported_) {
        errorReported_ = true;
        // errorString() may carry the URL, and with it the query: not logged.
        qCInfo(lcRealtime, "realtime socket error %d", int(socket_->error()));
        emit errorOccurred(u"websocket error"_s);
    }
    // A failed opening may end here without a disconnected signal; look
    // again once Qt has finished its own handling.
    QMetaObject::invokeMethod(this, [this] { finishIfUnconnected(); }, Qt::QueuedConnection);
}

void QtRealtimeSocket::finishIfUnconnected() {
    if (socket_->state() == QAbstractSocket::UnconnectedState)
        finish();
}

void QtRealtimeSocket::finish() {
    if (finished_)
        return;
    finished_ = true;
    // A line that never opened, or broke without a close frame, reports the
    // abnormal-closure code rather than Qt's default "normal".
    const bool closeFrameSeen =
        !socket_->closeReason().isEmpty() || socket_->closeCode() != QWebSocketProtocol::CloseCodeNormal;
    // An open line that errors with no close frame has Qt's default 1000 and reports 1006. If the
    // peer sent 1001 before the error, 1001 is kept. A line that never opened reports 1006 unless
    // the upgrade got a 401.
    const bool abnormal = !opened_ || (errorReported_ && !closeFrameSeen);
    int code = abnormal ? int(QWebSocketProtocol::CloseCodeAbnormalDisconnection) : int(socket_->closeCode());
    if (refusedForToken_)
        code = kUpgradeUnauthorizedCode;
    const QString reason = socket_->closeReason();
    // Disposal comes first, so a listener that calls close() from closed() returns at once.
    // Deletion waits for the event loop, which keeps this object valid during the emit.
    dispose();
    emit closed(code, reason);
}

void QtRealtimeSocket::dispose() {
    if (disposing_)
        return;
    disposing_ = true;
    lingerTimer_->stop();
    deleteLater();
}

// The sockets have no parent and delete themselves once they end or are closed. The clock is
// captured by reference and must outlive the factory and the sockets it makes.
RealtimeSocketFactory qtRealtimeSocketFactory(Clock &clock) {
    return [&clock](const QUrl &url, const QStringList &protocols) -> RealtimeSocket * {
        return new QtRealtimeSocket(url, protocols, clock);
    };
}

} // namespace plix
