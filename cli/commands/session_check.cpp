/*
 * Turns a stored session into one the service has confirmed, or throws; commands that need a
 * signed-in user start here.
 */
#include "cli/commands/session_check.h"

#include "core/session/auth_controller.h"

using namespace Qt::StringLiterals;

namespace plix::cli {

NotSignedInError::NotSignedInError(QString message) : Error(u"NotSignedInError"_s, std::move(message)) {}

QCoro::Task<AuthSession> checkedSession(AuthController &auth) {
    const std::optional<AuthSession> stored = co_await auth.bootstrap();
    if (!stored)
        throw NotSignedInError(u"not signed in (run: plix-cli login)"_s);
    // An empty result means the service no longer accepts the session. Other failures of the call
    // pass through as their own exceptions.
    const std::optional<AuthSession> checked = co_await auth.refreshSpaces();
    if (!checked)
        throw NotSignedInError(u"the service ended the session; sign in again (run: plix-cli login)"_s);
    co_return *checked;
}

} // namespace plix::cli
