#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStringList>

namespace plix::cli {

// Exit statuses of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1; // the service or the network failed, or signed out
inline constexpr int kExitUsage = 2;

// Runs the tool on its command line (the program first) and gives the exit
// status. Needs a running QCoreApplication.
QCoro::Task<int> runCli(QStringList arguments, QProcessEnvironment environment);

// main(): the application object, logging, and runCli on the event loop.
int cliMain(int argc, char **argv);

} // namespace plix::cli
