/*
 * Builds the client side of a WebSocket connection by hand: wsHandshake() upgrades a connected
 * socket, after which frames from wsFrame() can be written to it, valid or deliberately unmasked.
 */
#include "raw_ws.h"

#include "support/await.h"

namespace plix::test {

QByteArray wsFrame(quint8 opcode, const QByteArray &payload, bool masked) {
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    const char maskBit = masked ? char(0x80) : char(0);
    if (payload.size() < 126) {
        frame.append(char(maskBit | char(payload.size())));
    } else {
        // 126 announces a 16-bit length, high byte first: 300 becomes 0x01 0x2c. The 64-bit form
        // is not written, so a payload must stay below 65536 bytes.
        frame.append(char(maskBit | 126));
        frame.append(char((payload.size() >> 8) & 0xff));
        frame.append(char(payload.size() & 0xff));
    }
    if (!masked)
        return frame + payload;
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(key, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload[i] ^ key[i % 4]));
    return frame;
}

bool wsHandshake(QTcpSocket &socket, quint16 port, const QString &accessToken) {
    socket.write("GET /ws?clientType=desktop HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                 "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Protocol: mirelo.im.v1, bearer." +
                 accessToken.toLatin1() + "\r\n\r\n");
    QByteArray head;
    waitUntil([&] {
        // Byte by byte, so that frames right behind the head stay in the socket for the caller.
        head += socket.read(1);
        return head.endsWith("\r\n\r\n") || socket.state() != QAbstractSocket::ConnectedState;
    }, 5000);
    return head.startsWith("HTTP/1.1 101");
}

} // namespace plix::test
