/*
 * Runs one browser sign-in at a time: the host yields an ID token, the service receives it, and
 * errors go to the flow's error line. screen_ is a counter moved by each show and leave; a
 * coroutine keeps the value it began with and drops its outcome once the counter has moved on.
 * running_ covers only the host's part, so cancel() does nothing after the token has arrived.
 */
#include "app/features/session/google_sign_in.h"

#include "app/features/session/browser_sign_in_host.h"
#include "app/features/session/sign_in_flow.h"
#include "app/features/session/sign_in_service.h"
#include "app/i18n/locale_store.h"
#include "core/errors/error.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix::app {

// With no host there is nothing to ask, so the answer is known from the start and unavailable()
// holds.
GoogleSignIn::GoogleSignIn(BrowserSignInHost *host, SignInService &service, SignInFlow &flow,
                           const LocaleStore &locale, Market market, QObject *parent)
    : QObject(parent), host_(host), service_(service), flow_(flow), locale_(locale), market_(market),
      known_(host == nullptr) {}

void GoogleSignIn::screenShown() {
    ++screen_;
    shown_ = true;
    if (host_)
        askStatus(screen_);
}

void GoogleSignIn::screenLeft() {
    // If an attempt began at 1, leaving makes this 2 and the next showing 3, so the old attempt
    // still fails onScreen.
    ++screen_;
    shown_ = false;
    cancel();
}

void GoogleSignIn::cancel() {
    if (running_ && host_)
        host_->cancel();
}

void GoogleSignIn::start() {
    if (!available() || running_ || !shown_)
        return;
    if (market_ != Market::Overseas) {
        flow_.showError(locale_.text(u"login.socialOverseasOnly"_s));
        return;
    }
    runLogin(screen_);
}

QCoro::Task<> GoogleSignIn::askStatus(quint64 screen) {
    const QPointer<GoogleSignIn> self(this);
    bool configured = false;
    try {
        configured = co_await host_->configured();
    } catch (...) {
        // A failed status call counts as not configured.
    }
    if (!self || screen != screen_)
        co_return;
    known_ = true;
    available_ = configured;
    emit changed();
}

QCoro::Task<> GoogleSignIn::runLogin(quint64 screen) {
    const QPointer<GoogleSignIn> self(this);
    running_ = true;
    flow_.showError({});
    emit changed();
    QString idToken;
    QString failure;
    try {
        idToken = co_await host_->login();
    } catch (const Error &error) {
        failure = error.message();
    } catch (...) {
        failure = u"failed"_s;
    }
    if (!self)
        co_return;
    // Reset before the screen check, or an attempt that outlived its screen would block start() on
    // the next showing.
    running_ = false;
    emit changed();
    // Left meanwhile: the token is dropped.
    if (!onScreen(screen))
        co_return;
    if (!failure.isEmpty()) {
        showFailureCode(failure);
        co_return;
    }
    // Holds the refusal until the object and screen are checked, since flow_ is reached through
    // this.
    std::exception_ptr refused;
    try {
        co_await service_.googleLogin(std::move(idToken));
    } catch (...) {
        refused = std::current_exception();
    }
    if (!self || !onScreen(screen))
        co_return;
    if (refused)
        flow_.showFailure(refused);
    else
        emit signedIn();
}

void GoogleSignIn::showFailureCode(const QString &code) {
    if (code == u"cancelled")
        return;
    // These two codes withdraw the offer until a later status answer restores it; a timeout leaves
    // it open for another try.
    if (code == u"not_configured" || code == u"configuration_error") {
        available_ = false;
        emit changed();
    }
    const QString key = code == u"timeout"               ? u"login.desktopTimeout"_s
                        : code == u"configuration_error" ? u"login.desktopGoogleConfigurationError"_s
                        : code == u"not_configured"      ? u"login.googleUnavailable"_s
                                                         : u"login.desktopFailed"_s;
    flow_.showError(locale_.text(key));
}

} // namespace plix::app
