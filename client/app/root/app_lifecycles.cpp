/*
 * Builds the launch configuration, display language and private mode objects together, then drives
 * them from the authentication store. Building wires them up and applies the active display
 * language; mount() hydrates debug access, connects the signals and makes the first followAuth()
 * call. From then on each AuthStore change runs followAuth(), which passes it to the launch store
 * and starts or stops private mode sync when the user differs.
 */
#include "app/root/app_lifecycles.h"

#include "app/i18n/locale_store.h"
#include "app/stores/auth_store.h"
#include "core/build_config.h"
#include "core/env/debug_access.h"
#include "core/env/environment_state.h"
#include "core/env/market_region.h"
#include "core/http/network_watch.h"
#include "core/launch/display_locale_store.h"
#include "core/launch/launch_api.h"
#include "core/launch/launch_store.h"
#include "core/privacy/private_mode_api.h"
#include "core/privacy/private_mode_controller.h"
#include "core/privacy/private_mode_sync.h"

using namespace Qt::StringLiterals;

namespace plix::app {

// Members in construction order: each part goes before what it uses.
struct AppLifecycles::Parts {
    AppLifecyclesDeps deps;
    DebugAccessStore debugAccess;
    LaunchApi launchApi;
    DisplayLocaleStore displayLocale;
    LaunchStore launch;
    std::unique_ptr<PrivateModeApi> privacyApi;
    PrivateModeController privateMode;
    PrivateModeSync privateModeSync;
    bool mounted = false;
    // The user that private mode sync last acted on, empty for none. It starts empty, so a first
    // report of nobody signed in does not call stop().
    QString followedUser;

    // Empty unless the status is Authed, so a user number still held while loading counts as
    // nobody.
    static QString currentUser(const AuthStore &auth) {
        return auth.status() == AuthStore::Status::Authed ? auth.userNo() : QString();
    }

    explicit Parts(AppLifecyclesDeps d)
        : deps(d),
          debugAccess(*d.storage),
          launchApi(*d.http, buildAppVersion(), [] { return false; }),
          displayLocale({.storage = d.storage, .clock = d.clock, .http = d.http, .overseas = isOverseas()}),
          launch({.api = &launchApi,
                  .storage = d.storage,
                  .clock = d.clock,
                  .displayLocale = &displayLocale,
                  .debugAccess = &debugAccess,
                  .apiOrigin = [] { return resolveApiBaseUrl(); },
                  .groupRecruitmentSupported = [] { return false; },
                  .overseas = isOverseas()}),
          privacyApi(createPrivateModeApi(*d.http, *d.clock)),
          privateMode({.api = privacyApi.get(),
                       .account = [auth = d.auth]() -> std::optional<PrivacyAccount> {
                           // Read on each call, not kept, so private mode gets the account of
                           // whoever is signed in at that moment; no user gives nullopt.
                           const QString user = currentUser(*auth);
                           if (user.isEmpty())
                               return std::nullopt;
                           return PrivacyAccount{resolveApiBaseUrl(), user};
                       }}),
          privateModeSync(privateMode, *d.realtime, d.activity) {}
};

AppLifecycles::AppLifecycles(AppLifecyclesDeps deps, QObject *parent)
    : QObject(parent), parts_(std::make_unique<Parts>(deps)) {
    Q_ASSERT(deps.http && deps.storage && deps.clock && deps.auth && deps.locale && deps.realtime && deps.activity
             && deps.network);
    // Applying a display language switches every visible text at once.
    connect(&parts_->displayLocale, &DisplayLocaleStore::activeLocaleChanged, this,
            [locale = deps.locale](const QString &tag) { locale->setLanguage(tag); });
    // The signal reports later changes only, so the locale that is already active is applied by
    // hand.
    deps.locale->setLanguage(parts_->displayLocale.activeLocale());
}

AppLifecycles::~AppLifecycles() = default;

void AppLifecycles::mount() {
    if (parts_->mounted)
        return;
    parts_->mounted = true;
    Parts &p = *parts_;
    p.debugAccess.hydrate();
    p.launch.watchActivity(*p.deps.activity);
    connect(p.deps.network, &NetworkWatch::cameOnline, &p.privateModeSync, &PrivateModeSync::networkRecovered);
    connect(p.deps.auth, &AuthStore::changed, this, &AppLifecycles::followAuth);
    // The store may already have settled on a status before the connection was made, and no signal
    // would tell of it.
    followAuth();
}

void AppLifecycles::followAuth() {
    Parts &p = *parts_;
    const AuthStore &auth = *p.deps.auth;
    const bool loading = auth.status() == AuthStore::Status::Loading;
    const QString user = Parts::currentUser(auth);
    // In start-up order: launch configuration and display language first.
    p.launch.followAuth(loading, user.isEmpty() ? std::nullopt : std::make_optional(user));
    // Loading leaves followedUser as it is: user 7, loading, user 7 again keeps the sync running,
    // while 7, loading, 8 restarts it once. The launch store above is told of each change.
    if (loading || user == p.followedUser)
        return;
    p.followedUser = user;
    if (user.isEmpty())
        p.privateModeSync.stop();
    else
        p.privateModeSync.restart();
}

DisplayLocaleStore &AppLifecycles::displayLocale() const { return parts_->displayLocale; }
LaunchStore &AppLifecycles::launch() const { return parts_->launch; }
PrivateModeController &AppLifecycles::privateMode() const { return parts_->privateMode; }

} // namespace plix::app
