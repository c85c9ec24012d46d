#pragma once

#include <QtCore/QString>

namespace plix {

// A fresh id for one send and all its retries, so that the service can tell a
// repeated attempt from a new message: a random version-4 UUID in lower-case
// hexadecimal, 8-4-4-4-12.
QString newClientMessageId();

} // namespace plix
