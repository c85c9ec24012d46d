#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

class QCommandLineParser;

namespace plix::cli {

class CliCore;
class CliOutput;

// The work of a command once its options are read; gives the exit status.
// The core and the output outlive it.
using CommandRun = std::function<QCoro::Task<int>(CliCore &core, CliOutput &output)>;

struct Command {
    QString name;
    QString summary;     // one line in the tool's help
    QString synopsis;    // what follows the name in the usage line
    QString description; // the command's help, above its options
    void (*addOptions)(QCommandLineParser &parser) = nullptr;
    // Reads the command's options; throws UsageError when they do not fit.
    CommandRun (*prepare)(const QCommandLineParser &parser) = nullptr;
    // Whether it reads positional arguments (prepare checks them).
    bool acceptsArguments = false;
};

Command loginCommand();
Command whoamiCommand();
Command logoutCommand();
Command islandsCommand();
Command watchCommand();
Command sendCommand();

// Every command, in the order the tool's help lists them.
const QList<Command> &allCommands();
const Command *findCommand(const QString &name);

} // namespace plix::cli
