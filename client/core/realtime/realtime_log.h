#pragma once

#include <QtCore/QLoggingCategory>

namespace plix {

// Realtime line diagnostics. Never log frame contents, URLs with their
// query, or the subprotocol list: they carry tokens and message text.
Q_DECLARE_LOGGING_CATEGORY(lcRealtime)

} // namespace plix
