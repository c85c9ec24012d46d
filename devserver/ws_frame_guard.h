#pragma once

#include <QtCore/QObject>

#include <optional>

class QTcpSocket;

namespace plix::devserver {

// Watches the frames a client sends on an upgraded socket, ahead of the
// WebSocket server (which accepts frames without a mask), and closes the
// connection with 1002 at the first one without a mask. It reads frame
// heads in place, by their offset in the stream, and consumes nothing while
// the stream is sound. Attach it before anything else connects to the socket.
class WsFrameGuard : public QObject {
    Q_OBJECT
public:
    // `headBytes`: the length of the upgrade request at the front of the
    // socket's buffer; frames start after it.
    WsFrameGuard(QTcpSocket *socket, qsizetype headBytes);

private:
    void inspect();
    void refuse();

    QTcpSocket *socket_;
    std::optional<unsigned long long> nextFrame_; // stream offset of the next frame's head
};

} // namespace plix::devserver
