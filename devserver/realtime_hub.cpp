/*
 * Runs the WebSocket side of the service: it takes over upgraded HTTP sockets, tracks one
 * Connection per open socket and pushes JSON frames to users. accept() notes who is calling in
 * pending_ and hands the socket to the WebSocket server; once the handshake is done,
 * onNewConnection() finds that note by peer address and port and fills connections_. From then on
 * onText() handles client frames, a timer closes silent lines and onClosed() removes the entry.
 * Outgoing frames all go through send(), which numbers them and drops clients that stop reading.
 * Presence is derived from connections_, so it is compared before and after each arrival and
 * departure.
 */
#include "devserver/realtime_hub.h"

#include "core/time/clock.h"
#include "devserver/crypto.h"
#include "devserver/http_connection.h"
#include "devserver/ws_frame_guard.h"

#include <QtCore/QJsonDocument>
#include <QtNetwork/QTcpSocket>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// How long a started handshake may stay unfinished before a later accept() discards its entry.
constexpr qint64 kPendingUpgradeMs = 30'000;

} // namespace

RealtimeHub::RealtimeHub(Clock &clock, qint64 heartbeatMs, qint64 maxUnsentBytes, QObject *parent)
    : QObject(parent), clock_(clock), heartbeatMs_(heartbeatMs), maxUnsentBytes_(maxUnsentBytes),
      server_(u"plix-devserver"_s, QWebSocketServer::NonSecureMode) {
    server_.setSupportedSubprotocols({kSubprotocol});
    connect(&server_, &QWebSocketServer::newConnection, this, &RealtimeHub::onNewConnection);
}

RealtimeHub::~RealtimeHub() {
    // The signals are cut before the abort; otherwise a disconnect could run onClosed(), which
    // erases from the map this loop is walking.
    for (auto &[socket, connection] : connections_) {
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
}

// The grace period is 5 s or one interval, whichever is shorter: an interval of 30000 gives 65000
// ms, one of 2000 gives 6000 ms.
qint64 RealtimeHub::heartbeatTimeoutMs() const {
    // A client pings every interval; two missed pings and a grace period
    // mean the line is dead.
    return 2 * heartbeatMs_ + qMin<qint64>(5000, heartbeatMs_);
}

// Links a raw socket to the QWebSocket later made from it. accept() and onNewConnection() must
// build the key in the same way, or the caller is not found.
QString RealtimeHub::peerKey(const QHostAddress &address, quint16 port) {
    return address.toString() + u"|"_s + QString::number(port);
}

// Takes over a socket whose upgrade request is still unread in its buffer. The caller is recorded
// before the server gets the socket, because onNewConnection() depends on that entry.
void RealtimeHub::accept(QTcpSocket *socket, const Caller &caller, const QString &clientType, bool bigOctopus) {
    const qint64 now = clock_.monotonicMs();
    // Handshakes that never completed leave entries behind; drop old ones.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (now - it->atMs > kPendingUpgradeMs)
            it = pending_.erase(it);
        else
            ++it;
    }
    // An entry left under the same address and port is replaced, so a reused port doesn't inherit
    // the earlier caller.
    pending_.insert(peerKey(socket->peerAddress(), socket->peerPort()), {caller, clientType, bigOctopus, now});
    socket->setParent(this);
    // peek() leaves the request in the socket, where the WebSocket server still has to read it.
    // The length includes the blank line: a terminator found at 200 gives 204.
    const qsizetype headBytes = socket->peek(HttpConnection::kMaxHeaderBytes + 4).indexOf("\r\n\r\n") + 4;
    new WsFrameGuard(socket, headBytes);
    server_.handleConnection(socket);
}

void RealtimeHub::onNewConnection() {
    // Takes every waiting connection, however many there are for one signal.
    while (server_.hasPendingConnections()) {
        QWebSocket *socket = server_.nextPendingConnection();
        const auto found = pending_.find(peerKey(socket->peerAddress(), socket->peerPort()));
        // Without an entry nobody knows whose connection this is, so it is aborted and never
        // registered.
        if (found == pending_.end()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Copied, because erasing the entry invalidates the iterator.
        const PendingUpgrade upgrade = *found;
        pending_.erase(found);
        socket->setParent(this);
        socket->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);

        // Taken before the new connection joins the map, so that the comparison at the end can see
        // the difference.
        const QJsonObject before = presence(upgrade.caller.userNo);
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->userNo = upgrade.caller.userNo;
        connection->sessionId = upgrade.caller.sessionId;
        connection->connectionId = u"conn-"_s + crypto::randomToken(9);
        connection->clientType = upgrade.clientType;
        connection->bigOctopus = upgrade.bigOctopus;
        connection->lastReceivedMs = clock_.monotonicMs();
        connection->liveness = clock_.createTimer(this);
        connection->liveness->setSingleShot(false);
        const qint64 timeoutMs = heartbeatTimeoutMs();
        // The check runs once per interval, so a dead line closes at the first tick past the
        // timeout. With an interval of 30000 and silence from the start, the tick at 60 s still
        // passes and the one at 90 s closes it.
        connect(connection->liveness.get(), &Timer::timeout, this, [this, socket, timeoutMs] {
            // Looked up by socket on each tick, so nothing is done for a connection that has
            // already been removed.
            const auto it = connections_.find(socket);
            if (it == connections_.end())
                return;
            if (clock_.monotonicMs() - it->second->lastReceivedMs > timeoutMs)
                socket->close(QWebSocketProtocol::CloseCodeGoingAway, u"heartbeat timeout"_s);
        });
        connection->liveness->start(heartbeatMs_);

        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onText(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { onClosed(socket); });
        // The reference stays valid after the move, since the map takes over the pointer and the
        // Connection itself stays where it is.
        Connection &ref = *connection;
        connections_.emplace(socket, std::move(connection));

        // Sent before the presence update, which may also go to this new connection, so "ready" is
        // the first frame a client gets.
        send(ref, u"ready"_s, u"ready"_s,
             QJsonObject{{u"userId"_s, ref.userNo},
                         {u"identityId"_s, ref.userNo},
                         {u"podId"_s, u"devserver"_s},
                         {u"subscriptions"_s, QJsonArray{u"im.outbox"_s, u"user"_s}},
                         {u"heartbeatIntervalMs"_s, heartbeatMs_},
                         {u"heartbeatTimeoutMs"_s, heartbeatTimeoutMs()}});
        presenceMaybeChanged(ref.userNo, before);
    }
}

void RealtimeHub::onText(QWebSocket *socket, const QString &text) {
    const auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    Connection &connection = *it->second;
    // Any text frame counts as a sign of life, even one that isn't valid JSON. Such a frame yields
    // an empty type and is otherwise ignored.
    connection.lastReceivedMs = clock_.monotonicMs();
    const auto document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonObject frame = document.object();
    const QString type = frame.value(u"type"_s).toString();
    const QJsonObject payload = frame.value(u"payload"_s).toObject();
    if (type == u"ping"_s) {
        const QJsonObject data = payload.value(u"data"_s).toObject();
        send(connection, u"pong"_s, u"pong"_s, QJsonObject{{u"sequence"_s, data.value(u"sequence"_s)}});
    } else if (type == u"ack"_s) {
        const QString messageId = payload.value(u"data"_s).toObject().value(u"messageId"_s).toString();
        // Only the first ack of an outstanding frame counts; a repeated or unknown id changes
        // nothing.
        if (connection.unacked.remove(messageId))
            ++connection.acked;
    } else if (type == u"event"_s) {
        const QString msgId = frame.value(u"msgId"_s).toString();
        // The refusal names the client's own msgId as its ackId. An event without one could not be
        // matched to an answer, so it gets none.
        if (!msgId.isEmpty()) {
            send(connection, u"nack"_s, u"nack"_s,
                 QJsonObject{{u"code"_s, u"UNSUPPORTED_EVENT"_s},
                             {u"message"_s, u"This event is not accepted here."_s}},
                 msgId);
        }
    }
}

void RealtimeHub::onClosed(QWebSocket *socket) {
    const auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    // The user number is copied and the presence taken before the erase, which destroys the
    // Connection.
    const QString userNo = it->second->userNo;
    const QJsonObject before = presence(userNo);
    connections_.erase(it);
    socket->deleteLater();
    presenceMaybeChanged(userNo, before);
}

// One counter serves all connections, so an id is not repeated during the hub's life.
QString RealtimeHub::nextFrameId() {
    return u"srv-"_s + QString::number(++frameCounter_);
}

// Wraps the data in the common frame and queues it on the socket. ackId is added only when the
// frame answers one from the client.
void RealtimeHub::send(Connection &connection, const QString &type, const QString &event, const QJsonValue &data,
                       const QString &ackId) {
    // Between the decision to drop a client and the queued abort, further frames are discarded so
    // that its backlog stops growing.
    if (connection.dropping)
        return;
    const QString msgId = nextFrameId();
    QJsonObject frame{{u"version"_s, 1},
                      {u"type"_s, type},
                      {u"msgId"_s, msgId},
                      {u"ts"_s, clock_.wallMs()},
                      {u"connectionId"_s, connection.connectionId},
                      {u"payload"_s, QJsonObject{{u"event"_s, event}, {u"data"_s, data}}}};
    if (!ackId.isEmpty())
        frame.insert(u"ackId"_s, ackId);
    // Only outbox events are tracked for acks; "ready", "pong" and other events are sent without
    // waiting for one.
    if (type == u"event"_s && event == u"im.outbox"_s) {
        connection.unacked.insert(msgId);
        ++connection.pushed;
    }
    QWebSocket *socket = connection.socket;
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    if (socket->bytesToWrite() > maxUnsentBytes_) {
        // A close frame would wait behind what the client is not reading.
        // Aborted later: callers may be walking the connections.
        connection.dropping = true;
        QMetaObject::invokeMethod(socket, &QWebSocket::abort, Qt::QueuedConnection);
    }
}

// The result counts the matching connections, including one that is being dropped and whose frame
// send() discards.
int RealtimeHub::pushToUser(const QString &userNo, const QString &event, const QJsonValue &data) {
    int count = 0;
    for (auto &[socket, connection] : connections_) {
        if (connection->userNo == userNo) {
            send(*connection, u"event"_s, event, data);
            ++count;
        }
    }
    return count;
}

// Like pushToUser(), but limited to connections accepted with bigOctopus set.
int RealtimeHub::pushToCompanionLines(const QString &userNo, const QString &event, const QJsonValue &data) {
    int count = 0;
    for (auto &[socket, connection] : connections_) {
        if (connection->userNo == userNo && connection->bigOctopus) {
            send(*connection, u"event"_s, event, data);
            ++count;
        }
    }
    return count;
}

// Leaves out every connection of the given session, for instance the one that caused the change.
int RealtimeHub::pushToUserExcept(const QString &userNo, const QString &exceptSessionId, const QString &event,
                                  const QJsonValue &data) {
    int count = 0;
    for (auto &[socket, connection] : connections_) {
        if (connection->userNo == userNo && connection->sessionId != exceptSessionId) {
            send(*connection, u"event"_s, event, data);
            ++count;
        }
    }
    return count;
}

int RealtimeHub::pushToUsers(const QStringList &userNos, const QString &event, const QJsonValue &data) {
    int count = 0;
    // The list is taken as it is: a user named twice gets the event twice.
    for (const auto &userNo : userNos)
        count += pushToUser(userNo, event, data);
    return count;
}

int RealtimeHub::closeUser(const QString &userNo, const QString &reason) {
    // Sockets are collected first, because closing one may lead to onClosed() and an erase from
    // the map while it is being walked.
    std::vector<QWebSocket *> matching;
    for (const auto &[socket, connection] : connections_) {
        if (connection->userNo == userNo)
            matching.push_back(socket);
    }
    for (auto *socket : matching)
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, reason);
    return static_cast<int>(matching.size());
}

// Works like closeUser(), but for a single session and with the policy violation code, so the
// client can tell the two apart.
int RealtimeHub::closeSession(const QString &sessionId, const QString &reason) {
    std::vector<QWebSocket *> matching;
    for (const auto &[socket, connection] : connections_) {
        if (connection->sessionId == sessionId)
            matching.push_back(socket);
    }
    for (auto *socket : matching)
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
    return static_cast<int>(matching.size());
}

// Lists the distinct client types of a user, counting only desktop and web. Two web connections
// and one desktop give ["desktop", "web"]; a user with only other types is offline.
QJsonObject RealtimeHub::presence(const QString &userNo) const {
    QStringList types;
    for (const auto &[socket, connection] : connections_) {
        const bool counted = connection->clientType == u"desktop"_s || connection->clientType == u"web"_s;
        if (connection->userNo == userNo && counted && !types.contains(connection->clientType))
            types.append(connection->clientType);
    }
    // Sorted because presenceMaybeChanged() compares whole objects, and the same types in another
    // order would look like a change.
    std::sort(types.begin(), types.end());
    return QJsonObject{{u"online"_s, !types.isEmpty()}, {u"clientTypes"_s, QJsonArray::fromStringList(types)}};
}

// Pushes only if the summary differs: a second web connection leaves it equal and sends nothing.
// When the last connection has closed, there is nobody left to receive the push.
void RealtimeHub::presenceMaybeChanged(const QString &userNo, const QJsonObject &before) {
    const QJsonObject now = presence(userNo);
    if (now != before)
        pushToUser(userNo, u"desktop.presence.updated"_s, now);
}

QJsonArray RealtimeHub::describe() const {
    QJsonArray out;
    for (const auto &[socket, connection] : connections_) {
        // A pushed outbox frame is either acked or still unacked, so 5 pushed and 3 acked go with
        // 2 unacked.
        out.append(QJsonObject{{u"userNo"_s, connection->userNo},
                               {u"connectionId"_s, connection->connectionId},
                               {u"clientType"_s, connection->clientType},
                               {u"pushed"_s, connection->pushed},
                               {u"acked"_s, connection->acked},
                               {u"unacked"_s, connection->unacked.size()}});
    }
    return out;
}

} // namespace plix::devserver
