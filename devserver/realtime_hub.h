#pragma once

#include "devserver/router.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <map>
#include <memory>

class QTcpSocket;

namespace plix {
class Clock;
class Timer;
} // namespace plix

namespace plix::devserver {

// The realtime endpoint: authenticated sockets per user, the "ready" frame,
// "pong" for every "ping", pushed events with acknowledgement tracking,
// liveness, and desktop presence from the connected client types.
class RealtimeHub : public QObject {
    Q_OBJECT
public:
    static inline const QString kSubprotocol = QStringLiteral("mirelo.im.v1");
    static constexpr qint64 kMaxFrameBytes = 256 * 1024;

    // A socket holding more than `maxUnsentBytes` the client has not read is
    // closed: a client that pings but never reads would otherwise grow the
    // service's memory without end.
    RealtimeHub(Clock &clock, qint64 heartbeatMs, qint64 maxUnsentBytes, QObject *parent = nullptr);
    ~RealtimeHub() override;

    // Takes over a socket whose upgrade request was checked: the WebSocket
    // handshake bytes are still unread in it.
    // `bigOctopus`: the line was opened with imBigOctopus=1 and understands
    // companion change events.
    void accept(QTcpSocket *socket, const Caller &caller, const QString &clientType, bool bigOctopus = false);

    // Sends an event frame to every socket of the user; returns how many.
    int pushToUser(const QString &userNo, const QString &event, const QJsonValue &data);
    int pushToUsers(const QStringList &userNos, const QString &event, const QJsonValue &data);
    // The same, only to the user's lines that understand companion events.
    int pushToCompanionLines(const QString &userNo, const QString &event, const QJsonValue &data);
    // The same, except to the sockets of one session (the device that caused the event).
    int pushToUserExcept(const QString &userNo, const QString &exceptSessionId, const QString &event,
                         const QJsonValue &data);
    int closeUser(const QString &userNo, const QString &reason);
    int closeSession(const QString &sessionId, const QString &reason);

    // {online, clientTypes}: the desktop and web clients connected now.
    QJsonObject presence(const QString &userNo) const;
    QJsonArray describe() const;

private:
    struct Connection {
        QWebSocket *socket = nullptr;
        QString userNo;
        QString sessionId;
        QString connectionId;
        QString clientType;
        bool bigOctopus = false;
        qint64 lastReceivedMs = 0;
        std::unique_ptr<Timer> liveness;
        QSet<QString> unacked;
        qint64 pushed = 0;
        qint64 acked = 0;
        bool dropping = false; // closed for not reading; nothing more is sent
    };
    struct PendingUpgrade {
        Caller caller;
        QString clientType;
        bool bigOctopus = false;
        qint64 atMs = 0;
    };

    void onNewConnection();
    void onText(QWebSocket *socket, const QString &text);
    void onClosed(QWebSocket *socket);
    void send(Connection &connection, const QString &type, const QString &event, const QJsonValue &data,
              const QString &ackId = {});
    QString nextFrameId();
    qint64 heartbeatTimeoutMs() const;
    void presenceMaybeChanged(const QString &userNo, const QJsonObject &before);
    static QString peerKey(const QHostAddress &address, quint16 port);

    Clock &clock_;
    qint64 heartbeatMs_;
    qint64 maxUnsentBytes_;
    QWebSocketServer server_;
    QHash<QString, PendingUpgrade> pending_;
    std::map<QWebSocket *, std::unique_ptr<Connection>> connections_;
    qint64 frameCounter_ = 0;
};

} // namespace plix::devserver
