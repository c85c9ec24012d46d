#pragma once

#include "app/features/session/browser_sign_in_host.h"

namespace plix::shell {

class CommandDispatcher;

// The sign-in screen's way to the browser sign-in: the same native commands
// a page calls, made as the main window, so the caller and market rules of
// the command table hold for the screen too.
class CommandSignInHost final : public plix::app::BrowserSignInHost {
public:
    explicit CommandSignInHost(const CommandDispatcher &dispatcher) : dispatcher_(dispatcher) {}

    QCoro::Task<bool> configured() override;
    QCoro::Task<QString> login() override;
    void cancel() override;

private:
    const CommandDispatcher &dispatcher_;
};

} // namespace plix::shell
