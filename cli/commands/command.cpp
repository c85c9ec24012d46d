/*
 * Keeps the one table of commands, built on first use and constant afterwards, so a pointer from
 * findCommand() stays valid while the program runs.
 */
#include "cli/commands/command.h"

namespace plix::cli {

const QList<Command> &allCommands() {
    static const QList<Command> commands{loginCommand(), whoamiCommand(), logoutCommand(), islandsCommand(),
                                         watchCommand(), sendCommand()};
    return commands;
}

const Command *findCommand(const QString &name) {
    for (const Command &command : allCommands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

} // namespace plix::cli
