/*
 * Owns the launch store and the display-language store and ties them to the account and the
 * visible texts. The language store's active tag is copied into the locale store at construction
 * and again on each change. Mounting hydrates the debug access, starts the activity watch, and
 * then hands the account state to the launch store, once directly and later whenever the auth
 * store changes.
 */
#include "app/features/launch/launch_feature.h"

#include "app/features/session/auth_store.h"
#include "app/i18n/locale_store.h"
#include "app/root/app_services.h"
#include "app/root/window_activity.h"
#include "core/build_config.h"
#include "core/env/environment_state.h"
#include "core/session/session_http_stack.h"

namespace plix::app {

LaunchFeature::LaunchFeature(AppServices &services, AuthStore &auth)
    : services_(services), auth_(auth), debugAccess_(services.storage),
      launchApi_(services.session.http(), buildAppVersion(), [] { return false; }),
      displayLocale_({.storage = &services.storage,
                      .clock = &services.clock,
                      .http = &services.session.http(),
                      .market = services.market}),
      launch_({.api = &launchApi_,
               .storage = &services.storage,
               .clock = &services.clock,
               .displayLocale = &displayLocale_,
               .debugAccess = &debugAccess_,
               .apiOrigin = [] { return resolveApiBaseUrl(); },
               .groupRecruitmentSupported = [] { return false; },
               .market = services.market}) {
    // Applying a display language switches every visible text at once.
    connect(&displayLocale_, &DisplayLocaleStore::activeLocaleChanged, this,
            [locale = &services.locale](const QString &tag) { locale->setLanguage(tag); });
    // The connection above reports only later changes, so the language already active is applied
    // here.
    services.locale.setLanguage(displayLocale_.activeLocale());
}

void LaunchFeature::mount() {
    // A second run would connect followAuth twice.
    if (mounted_)
        return;
    mounted_ = true;
    debugAccess_.hydrate();
    launch_.watchActivity(services_.activity);
    connect(&auth_, &AuthStore::changed, this, &LaunchFeature::followAuth);
    followAuth();
}

void LaunchFeature::followAuth() {
    const bool loading = auth_.status() == AuthStore::Status::Loading;
    // An authed status with an empty user number is passed on as no user, just like signed out.
    const QString user = auth_.status() == AuthStore::Status::Authed ? auth_.userNo() : QString();
    launch_.followAuth(loading, user.isEmpty() ? std::nullopt : std::make_optional(user));
}

} // namespace plix::app
