#include "shell/signin/command_sign_in_host.h"

#include "shell/commands/command_dispatcher.h"
#include "shell/commands/shell_commands.h"

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

CallContext mainWindow() {
    return CallContext{kMainWindowLabel.toString()};
}

} // namespace

QCoro::Task<bool> CommandSignInHost::configured() {
    const QJsonValue status = co_await dispatcher_.invoke(u"desktop_google_auth_status"_s, {}, mainWindow());
    co_return status[u"configured"_s].toBool();
}

QCoro::Task<QString> CommandSignInHost::login() {
    const QJsonValue token = co_await dispatcher_.invoke(u"desktop_google_login"_s, {}, mainWindow());
    co_return token.toString();
}

void CommandSignInHost::cancel() {
    // A synchronous command: it has run when invoke returns, and its
    // rejection (not this market) means there was nothing to cancel.
    auto done = dispatcher_.invoke(u"desktop_google_cancel"_s, {}, mainWindow());
}

} // namespace plix::shell
