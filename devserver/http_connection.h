#pragma once

#include "devserver/http_request.h"
#include "devserver/options.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtNetwork/QTcpSocket>

#include <memory>

namespace plix {
class Clock;
class Timer;
} // namespace plix

namespace plix::devserver {

// One HTTP/1.1 connection: reads one request at a time with bounded header
// and body sizes, and waits for the answer before reading the next one.
// A WebSocket upgrade is reported without consuming any byte, so the socket
// can be handed to the WebSocket server untouched. The connection limits
// apply: a slow head or a silent connection is closed, and no further request
// is read while the client leaves too much of the answers unread.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxHeaderBytes = 16 * 1024;
    // An oversized body up to this size is read and thrown away before the
    // refusal, so the client gets to read it instead of a reset connection.
    static constexpr qsizetype kMaxDiscardBytes = 64 * 1024 * 1024;

    HttpConnection(QTcpSocket *socket, Clock &clock, const ConnectionLimits &limits, QObject *parent);
    ~HttpConnection() override;

    // Answers the request in progress; the connection then reads the next one.
    void respond(const HttpResponse &response);
    // Closes without an answer (a lost response).
    void drop();
    // Gives the socket away (to the WebSocket server); this object then
    // deletes itself.
    QTcpSocket *takeSocket();

signals:
    void requestReceived(const plix::devserver::HttpRequest &request);
    void upgradeRequested(const plix::devserver::HttpRequest &request);

private:
    void readAvailable();
    void fail(int status, const QString &message);
    bool parseHead(const QByteArray &head, HttpRequest &request);
    void onBytesWritten();
    void touch();


    QPointer<QTcpSocket> socket_;
    bool waiting_ = false;    // a request is being answered
    bool closing_ = false;
    qsizetype headBytes_ = -1; // head of the current request already parsed
    qsizetype bodyBytes_ = 0;
    qsizetype discardBytes_ = 0;
    HttpRequest pending_;
    ConnectionLimits limits_;
    std::unique_ptr<Timer> headTimer_; // from the first byte of a head until it is complete
    std::unique_ptr<Timer> idleTimer_; // no traffic either way while the client has the turn
};

} // namespace plix::devserver
