#pragma once

#include <QtCore/QString>

namespace plix {

// A fresh frame id: "web-", the wall time in base 36, "-", a per-process
// counter from 1, "-", eight random base-36 characters.
QString makeFrameId(qint64 wallMs);

} // namespace plix
