#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtWebSockets/QWebSocket>

#include <functional>
#include <optional>

namespace plix::test {

// A WebSocket client for the service's realtime endpoint that keeps every
// received frame, with deadline-bounded waits.
class WsTestClient : public QObject {
    Q_OBJECT
public:
    WsTestClient();

    // Opens with the realtime subprotocol and, when given, the bearer token.
    bool open(const QUrl &url, const QString &accessToken);
    bool openWithProtocols(const QUrl &url, const QStringList &protocols);

    // The first frame received (since the last take) that matches; it and
    // everything before it are consumed.
    std::optional<QJsonObject> waitFor(const std::function<bool(const QJsonObject &)> &match,
                                       int timeoutMs = 5000);
    std::optional<QJsonObject> waitForType(const QString &type, int timeoutMs = 5000);
    std::optional<QJsonObject> waitForEvent(const QString &event, int timeoutMs = 5000);
    bool waitForClose(int timeoutMs = 5000);

    void send(const QJsonObject &frame);
    QString subprotocol() const { return socket_.subprotocol(); }
    bool isOpen() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    int closeCode() const { return socket_.closeCode(); }

private:
    QWebSocket socket_;
    QList<QJsonObject> frames_;
    bool closed_ = false;
};

} // namespace plix::test
