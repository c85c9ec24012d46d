/*
 * Ends the stored session, if there is one. The profile is loaded first, and only a session found
 * there leads to a sign-out call; both paths finish with status 0.
 */
#include "cli/cli_core.h"
#include "cli/cli_output.h"
#include "cli/commands/command.h"
#include "core/session/auth_controller.h"

#include <QtCore/QCommandLineParser>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

QCoro::Task<int> runLogout(CliCore &core, CliOutput &output) {
    const std::optional<AuthSession> session = co_await core.auth().bootstrap();
    if (!session) {
        output.note(u"Not signed in."_s);
    } else {
        // The service is told without waiting; the tool waits for it at exit.
        co_await core.auth().signOut();
        output.note(u"Signed out."_s);
    }
    // Reported as true on both paths: the value describes the state after the command, not whether
    // this run ended a session. Scripts can thus repeat the command without a special case.
    if (output.json())
        output.object({{u"signedOut"_s, true}});
    co_return 0;
}

} // namespace

Command logoutCommand() {
    return {
        .name = u"logout"_s,
        .summary = u"Sign out on this computer and end the session on the service"_s,
        .synopsis = u"[options]"_s,
        .description = u"Removes the session from the profile (the desktop client shares it) and asks the\n"
                       u"service to end it. Signing out when signed out succeeds."_s,
        .addOptions = [](QCommandLineParser &) {},
        .prepare = [](const QCommandLineParser &) -> CommandRun { return runLogout; },
    };
}

} // namespace plix::cli
