#include "devserver/ws_frame_guard.h"

#include "devserver/log.h"
#include "devserver/tcp_received.h"

#include <QtNetwork/QTcpSocket>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

constexpr qsizetype kLongestHead = 14; // 2 + 8 length bytes + 4 mask bytes

} // namespace

WsFrameGuard::WsFrameGuard(QTcpSocket *socket, qsizetype headBytes) : QObject(socket), socket_(socket) {
    if (const auto taken = bytesTakenFromSystem(*socket))
        nextFrame_ = *taken - static_cast<unsigned long long>(socket->bytesAvailable()) + headBytes;
    else
        log::info(u"warning: frames of realtime clients are not checked for a mask on this system"_s);
    // First in line: it sees each byte before the WebSocket server can read it.
    connect(socket, &QTcpSocket::readyRead, this, &WsFrameGuard::inspect);
}

void WsFrameGuard::inspect() {
    if (!nextFrame_)
        return;
    const auto taken = bytesTakenFromSystem(*socket_);
    if (!taken) {
        nextFrame_.reset();
        return;
    }
    const unsigned long long bufferStart = *taken - static_cast<unsigned long long>(socket_->bytesAvailable());
    while (*nextFrame_ + 2 <= *taken) {
        if (*nextFrame_ < bufferStart) {
            // Read past unseen: the stream can no longer be followed.
            nextFrame_.reset();
            return;
        }
        const auto at = static_cast<qsizetype>(*nextFrame_ - bufferStart);
        const QByteArray bytes = socket_->peek(at + kLongestHead).mid(at);
        const auto second = static_cast<unsigned char>(bytes[1]);
        if ((second & 0x80) == 0)
            return refuse();
        const unsigned length7 = second & 0x7f;
        const qsizetype lengthBytes = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
        if (bytes.size() < 2 + lengthBytes)
            return; // the rest of the head is still on its way
        unsigned long long payload = length7;
        if (lengthBytes > 0) {
            payload = 0;
            for (qsizetype i = 0; i < lengthBytes; ++i)
                payload = (payload << 8) | static_cast<unsigned char>(bytes[2 + i]);
        }
        nextFrame_ = *nextFrame_ + 2 + static_cast<unsigned long long>(lengthBytes) + 4 + payload;
    }
}

void WsFrameGuard::refuse() {
    nextFrame_.reset();
    // Nothing more of this client is read: the frames left unread are dropped.
    socket_->read(socket_->bytesAvailable());
    // A close frame with status 1002 (protocol error), unmasked as the server's are.
    socket_->write(QByteArray("\x88\x02\x03\xea", 4));
    socket_->disconnectFromHost();
}

} // namespace plix::devserver
