/*
 * Runs the private mode sync for the signed-in user and makes the view for its settings screen.
 * mount() connects network recovery and session changes, then followAuth() starts, restarts or
 * stops the sync by comparing the session with followedUser_.
 */
#include "app/features/privacy/privacy_feature.h"

#include "app/features/session/auth_store.h"
#include "app/root/app_services.h"
#include "app/root/window_activity.h"
#include "core/env/environment_state.h"
#include "core/env/market.h"
#include "core/http/network_watch.h"
#include "core/session/session_http_stack.h"

namespace plix::app {

namespace {

QString signedInUser(const AuthStore &auth) {
    return auth.status() == AuthStore::Status::Authed ? auth.userNo() : QString();
}

} // namespace

// Initialisation follows the declaration order in the class: api_ must exist before controller_
// takes its pointer, and controller_ before sync_. The account callback reads the session whenever
// it is called, so it reports the user of that moment.
PrivacyFeature::PrivacyFeature(AppServices &services, AuthStore &auth)
    : auth_(auth), api_(createPrivateModeApi(services.session.http(), services.clock)),
      controller_({.api = api_.get(),
                   .account = [&auth]() -> std::optional<PrivacyAccount> {
                       const QString user = signedInUser(auth);
                       if (user.isEmpty())
                           return std::nullopt;
                       return PrivacyAccount{resolveApiBaseUrl(), user};
                   }}),
      sync_(controller_, services.realtime, &services.activity), locale_(services.locale), market_(services.market),
      network_(services.network) {}

PrivateModeView *PrivacyFeature::openScreen(QObject *screen) {
    return ownedByScreen(new PrivateModeView(controller_, locale_, hasDocks(market_)), screen);
}

void PrivacyFeature::mount() {
    // A second call would connect the signals twice.
    if (mounted_)
        return;
    mounted_ = true;
    connect(&network_, &NetworkWatch::cameOnline, &sync_, &PrivateModeSync::networkRecovered);
    connect(&auth_, &AuthStore::changed, this, &PrivacyFeature::followAuth);
    // The session may already be signed in, with no further change to announce it.
    followAuth();
}

// Restarts per user, stops on sign-out; nothing while the session is read.
void PrivacyFeature::followAuth() {
    const QString user = signedInUser(auth_);
    // While loading, the user reads as empty and would look like a sign-out. A change signal that
    // leaves the user as it was restarts nothing.
    if (auth_.status() == AuthStore::Status::Loading || user == followedUser_)
        return;
    followedUser_ = user;
    if (user.isEmpty())
        sync_.stop();
    else
        sync_.restart();
}

} // namespace plix::app
