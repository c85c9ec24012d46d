/*
 * Computes a connection's read position from two kernel figures, the total received and the bytes
 * still queued, and gives up with no value when either cannot be read.
 */
#include "devserver/tcp_received.h"

#include <QtNetwork/QTcpSocket>

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace plix::devserver {
namespace {

std::optional<unsigned long long> receivedTotal(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    // The kernel reports how much of the structure it filled; a shorter answer lacks this field,
    // and its zero would pass for a real total.
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return std::nullopt;
    return info.tcpi_bytes_received;
}

} // namespace

std::optional<unsigned long long> bytesTakenFromSystem(const QTcpSocket &socket) {
    const auto fd = int(socket.socketDescriptor());
    if (fd < 0)
        return std::nullopt;
    // Bytes may arrive between the two questions; ask until the total holds still.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const auto before = receivedTotal(fd);
        int queued = 0;
        if (!before || ::ioctl(fd, SIOCINQ, &queued) != 0)
            return std::nullopt;
        // With totals of 1000 before and after and 200 queued, the answer is 800. Had the second
        // total been 1050, the queue figure could belong to either, so the loop asks again, eight
        // times at most.
        if (receivedTotal(fd) == before)
            return *before - static_cast<unsigned long long>(queued);
    }
    return std::nullopt;
}

} // namespace plix::devserver
