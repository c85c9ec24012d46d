#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>

namespace plix {

// The close code a socket reports when the service refused the upgrade for
// want of a valid token (HTTP 401): an application code, never on the wire.
inline constexpr int kUpgradeUnauthorizedCode = 4401;

// One WebSocket attempt, as the realtime client sees it. Created unopened so
// that its user can connect to the signals before anything can fire.
//
// Contract: after open(), exactly one closed() follows unless close() is
// called first; after either, nothing more is emitted. The socket owns its
// lifetime: once closed (by either side) it deletes itself, so users hold a
// QPointer and never delete it.
class RealtimeSocket : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void open() = 0;
    // False when the text could not be handed to the line.
    virtual bool send(const QString &text) = 0;
    // Starts the closing handshake and ends the socket; no signal follows.
    virtual void close(int code, const QString &reason) = 0;

signals:
    void opened();
    void messageReceived(const QString &text);
    void errorOccurred(const QString &description);
    void closed(int code, const QString &reason);
};

using RealtimeSocketFactory = std::function<RealtimeSocket *(const QUrl &url, const QStringList &protocols)>;

} // namespace plix
