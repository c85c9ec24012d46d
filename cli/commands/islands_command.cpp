#include "cli/cli_core.h"
#include "cli/cli_output.h"
#include "cli/commands/command.h"
#include "cli/commands/session_check.h"
#include "cli/island_rows.h"
#include "core/time/clock.h"

#include <QtCore/QCommandLineParser>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

QCoro::Task<int> runIslands(CliCore &core, CliOutput &output) {
    const AuthSession session = co_await checkedSession(core.auth());
    // The account's pinned set is not kept by this tool yet: nothing is pinned.
    const QList<IslandRow> rows = islandRows(session.spaces, {}, core.clock().wallMs());
    if (rows.isEmpty())
        output.note(u"No islands yet."_s);
    for (const IslandRow &row : rows) {
        if (output.json())
            output.object(islandJson(row));
        else
            output.line(islandText(row));
    }
    co_return 0;
}

} // namespace

Command islandsCommand() {
    return {
        .name = u"islands"_s,
        .summary = u"List your islands as the Messages tab orders them"_s,
        .synopsis = u"[options]"_s,
        .description = u"Lists the islands of the signed-in account, fetched fresh from the service, in the\n"
                       u"order of the Messages tab: pinned first, then the latest activity; archived last.\n"
                       u"Each line shows the island number, its title, unread count and last message.\n"
                       u"With --json, one object per island: spaceNo, title, conversationId (the group\n"
                       u"conversation), unreadCount, preview, lastMessageAt, pinned, muted, archived and\n"
                       u"directAi (the private chat with the island's agent, or null)."_s,
        .addOptions = [](QCommandLineParser &) {},
        .prepare = [](const QCommandLineParser &) -> CommandRun { return runIslands; },
    };
}

} // namespace plix::cli
