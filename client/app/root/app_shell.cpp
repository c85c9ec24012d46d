/*
 * Works out which phase the window is in and drives start-up: session bootstrap first, then the
 * fonts, then the first route. The phase is not stored but computed on each read from consent, the
 * font flag and the store's status, so a change to any of these has to be followed by changed().
 * Later store changes arrive through the constructor's connection and use the same font and
 * routing steps, which do nothing when repeated.
 */
#include "app/root/app_shell.h"

#include "app/nav/router.h"
#include "core/logging/categories.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix::app {

AppShell::Phase AppShell::resolvePhase(ConsentStatus consent, bool fontsLoaded, AuthStore::Status auth) {
    if (consent != ConsentStatus::Granted)
        return Phase::Consent;
    if (!fontsLoaded || auth == AuthStore::Status::Loading)
        return Phase::Loading;
    return Phase::Ready;
}

AppShell::AppShell(AuthStore &auth, Router &router, FontLoader loadFonts, QObject *parent)
    : QObject(parent), auth_(auth), router_(router), loadFonts_(std::move(loadFonts)) {
    connect(&auth_, &AuthStore::changed, this, [this] {
        if (auth_.status() != AuthStore::Status::Loading)
            loadFontsOnce();
        routeForStatus();
        emit changed();
    });
}

AppShell::Phase AppShell::phase() const {
    return resolvePhase(consent_, fontsLoaded_, auth_.status());
}

void AppShell::start() {
    // A call during a running start, or after the store has left Loading, does nothing.
    if (starting_ || auth_.status() != AuthStore::Status::Loading)
        return;
    runStart();
}

void AppShell::retry() {
    start();
}

QCoro::Task<> AppShell::runStart() {
    // The shell may be destroyed while bootstrap() is awaited; the guard is tested before any
    // member is touched again.
    const QPointer<AppShell> self(this);
    starting_ = true;
    startupFailed_ = false;
    emit changed();
    bool failed = false;
    try {
        co_await auth_.bootstrap();
    } catch (const std::exception &error) {
        qCWarning(lcApp) << "start-up failed:" << error.what();
        failed = true;
    }
    if (!self)
        co_return;
    loadFontsOnce();
    starting_ = false;
    startupFailed_ = failed;
    routeForStatus();
    emit changed();
}

void AppShell::loadFontsOnce() {
    // Registering the faces waits for the system's font configuration, which
    // is read on the pool meanwhile: it comes when the first screen needs it.
    if (!std::exchange(fontsTried_, true))
        fontsLoaded_ = loadFonts_();
}

void AppShell::routeForStatus() {
    const AuthStore::Status status = auth_.status();
    if (status == routedFor_ || status == AuthStore::Status::Loading)
        return;
    // True only for the first settled status: Loading then Anon goes to "/login", and a later
    // sign-in finds this false and leaves the router alone.
    const bool firstRoute = routedFor_ == AuthStore::Status::Loading;
    routedFor_ = status;
    if (status == AuthStore::Status::Anon)
        router_.reset(u"/login"_s);
    else if (firstRoute)
        router_.reset(u"/"_s);
    // A sign-in replaces "/login" with "/" itself.
}

} // namespace plix::app
