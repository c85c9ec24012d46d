#include "shell_log.h"

#include "core/logging/log_handler.h"

namespace plix::shell {

Q_LOGGING_CATEGORY(lcShell, "plix.shell", QtInfoMsg)

void installShellLogging() {
    // The client's handler: Info default, and every line redacted before it
    // leaves the process.
    plix::installLogHandler();
}

} // namespace plix::shell
