/*
 * Lists the signed-in account's islands, as text or JSON, in an order that depends on their pins.
 * The session is restored first; then the pins and the list load side by side, and the list is
 * sorted again once both are done. The stores live in the coroutine's frame and refer to one
 * another, so work using them has to end before it returns. A session refresh asked for by the
 * list is handed to the core, which waits for it at exit.
 */
#include "cli/cli_core.h"
#include "cli/cli_output.h"
#include "cli/commands/command.h"
#include "cli/commands/session_check.h"
#include "cli/island_rows.h"
#include "core/env/environment_state.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/group_list_store.h"
#include "core/pins/pinned_islands_store.h"
#include "core/session/auth_controller.h"
#include "core/time/clock.h"

#include <QtCore/QCommandLineParser>

#include <exception>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

// Handed to core.keep(), so it can run on after runIslands() has returned. The QPointer turns null
// if the controller is destroyed before the task starts.
QCoro::Task<> refreshSessionSpaces(QPointer<AuthController> auth) {
    if (!auth)
        co_return;
    try {
        auto refreshing = auth->refreshSpaces();
        co_await std::move(refreshing);
    } catch (const std::exception &) {
        // The list is shown either way; the next run tries again.
    }
}

// The cached pins, then the service's: the list is sorted again afterwards.
QCoro::Task<> syncPins(PinnedIslandsStore &pins) {
    // The order matters: the cached pins are in place before the service is asked, so a failed
    // refresh still leaves them. If hydrate() throws, refresh() is skipped.
    try {
        co_await pins.hydrate();
        co_await pins.refresh();
    } catch (const std::exception &) {
        // The cached pins stand.
    }
}

// Gives one id per card. A card without a group or a conversationId adds an empty string, and with
// no session the list is empty.
QStringList sessionGroupConversationIds(const AuthController &auth) {
    QStringList ids;
    if (const auto &session = auth.getSession()) {
        for (const QJsonObject &card : session->spaces)
            ids << card.value("group"_L1).toObject().value("conversationId"_L1).toString();
    }
    return ids;
}

QCoro::Task<int> runIslands(CliCore &core, CliOutput &output) {
    AuthController &auth = core.auth();
    // Nothing is fetched without a session; the throw ends the command before any store is made.
    if (!co_await auth.bootstrap())
        throw NotSignedInError(u"not signed in (run: plix-cli login)"_s);
    // Reads the session at each call instead of keeping a copy, so a sign-out during loading shows
    // up as an empty number.
    const auto currentUserNo = [&auth] {
        const auto &session = auth.getSession();
        return session ? session->userNo : QString();
    };

    GroupListStore groups(core.http(), core.storage(), currentUserNo);
    const auto pinsApi = createIslandPinsApi(core.http());
    PinnedIslandsStore pins(*pinsApi, core.storage(), [currentUserNo] {
        return PinsContext{.apiOrigin = resolveApiBaseUrl(), .userNo = currentUserNo()};
    });
    // Declared after the groups and pins it points to, so it is destroyed before them.
    ConversationListStore list({
        .groups = &groups,
        .clock = &core.clock(),
        .currentUserNo = currentUserNo,
        .isPinned = [&pins](const QString &conversationId) { return pins.isPinned(conversationId); },
        .sessionGroupConversationIds = [&auth] { return sessionGroupConversationIds(auth); },
        .refreshSessionSpaces = [&core, &auth] { core.keep(refreshSessionSpaces(QPointer(&auth))); },
    });

    // The task starts running here, not at its co_await, so the pins sync while the list loads.
    auto pinsSynced = syncPins(pins);
    std::exception_ptr failure;
    try {
        auto loading = list.refresh();
        co_await std::move(loading);
    } catch (...) {
        // Held instead of thrown on at once: leaving now would destroy the pins store under the
        // running sync, and co_await is not allowed in a catch block.
        failure = std::current_exception();
    }
    // The pins store goes with this frame: its work ends first.
    co_await std::move(pinsSynced);
    if (failure)
        std::rethrow_exception(failure);
    // The pins may have arrived after refresh() sorted the entries, so the order is worked out
    // again from their final state.
    list.reorder();

    // Taken once, so every row is worked out against the same moment.
    const qint64 now = core.clock().wallMs();
    // The note goes to standard error, so an empty list leaves standard output empty, with --json
    // too.
    if (list.entries().isEmpty())
        output.note(u"No islands yet."_s);
    for (const InboxEntry &entry : list.entries()) {
        if (output.json())
            output.object(islandJson(entry, now));
        else
            output.line(islandText(entry, now));
    }
    co_return 0;
}

} // namespace

// There are no options of its own to add or check, so prepare ignores the parser and returns the
// coroutine function itself.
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
