#pragma once

#include <QtCore/QLoggingCategory>

namespace plix::shell {

Q_DECLARE_LOGGING_CATEGORY(lcShell)

// The shell's logging set-up: records below Info are dropped (QT_LOGGING_RULES
// still overrides), each line carries time, level and category, and secrets
// are redacted.
void installShellLogging();

} // namespace plix::shell
