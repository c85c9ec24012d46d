/*
 * Signs out locally first, then reports whether the service confirmed the end of the session.
 * prepare() reads no options and hands back runLogout(), which gets the session from bootstrap(),
 * awaits signOut() and only then asks revocationConfirmed() for the outcome.
 */
#include "cli/cli_core.h"
#include "cli/cli_output.h"
#include "cli/commands/command.h"
#include "core/async/timeout.h"
#include "core/session/auth_controller.h"

#include <QtCore/QCommandLineParser>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

constexpr qint64 kRevocationWaitMs = 15'000;

// Whether the service confirmed that the session it was told to end is over.
QCoro::Task<bool> revocationConfirmed(CliCore &core) {
    const std::optional<Deferred<bool>> revocation = core.auth().lastRevocation();
    // With no revocation on record there is nothing to wait for, which counts as unconfirmed.
    if (!revocation)
        co_return false;
    // Named first: GCC 12 and lambdas inside co_await.
    auto answer = withTimeout(core.clock(), kRevocationWaitMs,
                              [revocation = *revocation](AbortSignal signal) { return revocation.wait(signal); });
    try {
        co_return co_await std::move(answer);
    } catch (const TimeoutError &) {
        // Only a timeout becomes "not confirmed" here; other exceptions pass through runLogout()
        // to runCli(), which prints them.
        co_return false;
    }
}

QCoro::Task<int> runLogout(CliCore &core, CliOutput &output) {
    const std::optional<AuthSession> session = co_await core.auth().bootstrap();
    // Stays true when nobody was signed in, so --json then reports both signedOut and revoked as
    // true.
    bool revoked = true;
    if (!session) {
        output.note(u"Not signed in."_s);
    } else {
        // The local sign-out does not wait for the service; the report does.
        co_await core.auth().signOut();
        revoked = co_await revocationConfirmed(core);
        if (revoked)
            output.note(u"Signed out."_s);
        else
            output.error(u"Signed out on this computer, but the service did not confirm that the session "
                         u"ended; it may stay valid until it expires."_s);
    }
    if (output.json())
        output.object({{u"signedOut"_s, true}, {u"revoked"_s, revoked}});
    // An unconfirmed revocation also ends with 0, since the local sign-out is done; a script has
    // to read "revoked" to tell the two apart.
    co_return 0;
}

} // namespace

Command logoutCommand() {
    return {
        .name = u"logout"_s,
        .summary = u"Sign out on this computer and end the session on the service"_s,
        .synopsis = u"[options]"_s,
        .description = u"Removes the session from the profile (the desktop client shares it) and asks the\n"
                       u"service to end it, saying so when the service did not confirm it. Signing out\n"
                       u"when signed out succeeds."_s,
        .addOptions = [](QCommandLineParser &) {},
        .prepare = [](const QCommandLineParser &) -> CommandRun { return runLogout; },
    };
}

} // namespace plix::cli
