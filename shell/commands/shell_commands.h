#pragma once

#include "shell/commands/command_dispatcher.h"

#include <QtCore/QPointer>

#include <functional>

namespace plix::shell {

class DesktopSignIn;
class TrayCommands;

// The process-wide state the commands look up. Pieces that are not set up
// (yet) stay null and their commands answer without effect.
struct ShellServices {
    TrayCommands *tray = nullptr;
    DesktopSignIn *signIn = nullptr;
    // Whether this is a build that may offer the browser sign-in at all.
    bool signInMarket = false;
};

// The label of the one configured window; the sign-in commands act only for it.
inline constexpr QStringView kMainWindowLabel = u"main";

// Fills `dispatcher` with the shell's native command table. `services` must
// outlive the dispatcher; it is read at each call, so state registered later
// takes effect at once.
void addShellCommands(CommandDispatcher &dispatcher, const ShellServices &services);

} // namespace plix::shell
