#pragma once

namespace plix {

// Sets up logging for the process: debug messages are off unless
// QT_LOGGING_RULES asks for them, lines carry time, level and category
// (unless QT_MESSAGE_PATTERN says otherwise), and every message passes
// through redactSecrets before it reaches the previously installed handler.
// Call once, early in main(); calling again changes nothing.
void installLogHandler();

} // namespace plix
