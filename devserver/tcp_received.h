#pragma once

#include <optional>

class QTcpSocket;

namespace plix::devserver {

// Stream offset just past the last byte `socket` has taken from the system:
// every byte the connection received, minus those still waiting in the
// system's queue. Nothing where the system cannot tell (not Linux).
std::optional<unsigned long long> bytesTakenFromSystem(const QTcpSocket &socket);

} // namespace plix::devserver
