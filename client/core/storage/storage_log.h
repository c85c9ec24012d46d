#pragma once

#include <QtCore/QLoggingCategory>

namespace plix {

// Messages of the key-value and secret stores. Never carries keys' values or
// secrets.
Q_DECLARE_LOGGING_CATEGORY(lcStorage)

} // namespace plix
