#pragma once

namespace plix::shell {

// The whole program: command line, single instance, the main window and the
// event loop. Returns the process exit status.
int runShell(int argc, char **argv);

} // namespace plix::shell
