/*
 * Prints the user number of a session that the service has just confirmed. Checking comes first,
 * so a stale profile raises an error instead of printing a number that no longer counts.
 */
#include "cli/cli_core.h"
#include "cli/cli_output.h"
#include "cli/commands/command.h"
#include "cli/commands/session_check.h"

#include <QtCore/QCommandLineParser>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

QCoro::Task<int> runWhoami(CliCore &core, CliOutput &output) {
    // Throws NotSignedInError when there is no session or the service ended it, so nothing is
    // printed in those cases. The code below can rely on having a session.
    const AuthSession session = co_await checkedSession(core.auth());
    if (output.json())
        output.object({{u"userNo"_s, session.userNo}});
    else
        output.line(session.userNo);
    co_return 0;
}

} // namespace

Command whoamiCommand() {
    return {
        .name = u"whoami"_s,
        .summary = u"Print the signed-in user number"_s,
        .synopsis = u"[options]"_s,
        .description = u"Prints the user number of the profile's session after checking it with the service\n"
                       u"(an expired access token is refreshed on the way). Exits with status 1 when\n"
                       u"signed out."_s,
        .addOptions = [](QCommandLineParser &) {},
        .prepare = [](const QCommandLineParser &) -> CommandRun { return runWhoami; },
    };
}

} // namespace plix::cli
