#pragma once

#include "core/async/abort_signal.h"
#include "core/async/lifetime.h"
#include "shell/commands/desktop_sign_in.h"
#include "shell/signin/sign_in_settings.h"

#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace plix {
class Clock;
}

namespace plix::shell {

class TokenEndpoint;

struct BrowserSignInDeps {
    Clock &clock;
    TokenEndpoint &tokens;
    // Asks the system browser to open the consent page; false when it could not.
    std::function<bool(const QUrl &)> openBrowser;
    // Brings the main window back after the browser, whatever the outcome.
    std::function<void()> showMainWindow;
    // Read at the start of each flow: the fake provider follows the API origin.
    std::function<SignInSettings()> settings;
};

// Sign-in through the system browser: the installed-app code flow with PKCE
// S256, `state` and `nonce`, a one-shot loopback listener and the ID token's
// binding checks. One flow at a time, cancellable, 180 s at most. Nothing of
// the callback's query, the code, the verifier or the tokens is logged or kept
// past the flow.
class BrowserSignIn final : public DesktopSignIn {
public:
    static constexpr qint64 kFlowLimitMs = 180'000;
    static constexpr qint64 kExchangeLimitMs = 20'000;

    explicit BrowserSignIn(BrowserSignInDeps deps);
    ~BrowserSignIn() override;

    bool configured(const CallContext &context) const override;
    // The ID token; throws CommandError with the failure code.
    QCoro::Task<QString> login(CallContext context) override;
    void cancel(const CallContext &context) override;

    bool running() const { return cancel_.has_value(); }

private:
    QCoro::Task<QString> authorize(SignInSettings settings, AbortSignal signal);

    BrowserSignInDeps deps_;
    std::optional<AbortController> cancel_; // set while a flow runs
    Lifetime lifetime_;
};

// The consent page's address: the provider's endpoint with the request's
// parameters in their fixed order.
QUrl consentUrl(const SignInSettings &settings, const QString &redirectUri, const QString &state,
                const QString &nonce, const QString &codeChallenge);

} // namespace plix::shell
