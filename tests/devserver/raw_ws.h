#pragma once

// A WebSocket client written byte by byte, for what a well-behaved client
// never does: frames without a mask, a socket that is never read.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtNetwork/QTcpSocket>

namespace plix::test {

// One frame as a client sends it; `masked` false breaks the protocol.
QByteArray wsFrame(quint8 opcode, const QByteArray &payload, bool masked = true);

// Opens the realtime endpoint on `socket` (already connected) with the
// token; true once the service answered 101. Reads nothing after that.
bool wsHandshake(QTcpSocket &socket, quint16 port, const QString &accessToken);

} // namespace plix::test
