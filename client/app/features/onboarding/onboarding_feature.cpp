/*
 * Wires the own profile, the launch guard and the set-up form to the application services and the
 * frame's group count. The guard and the form hold on to the one profile store, which is declared
 * first so that it is built before them and destroyed after them.
 */
#include "app/features/onboarding/onboarding_feature.h"

#include "app/features/frame/frame_feature.h"
#include "app/features/session/auth_store.h"
#include "app/root/app_services.h"
#include "core/routing/dock_landing_intent.h"
#include "core/env/web_trust.h"
#include "core/session/session_http_stack.h"

namespace plix::app {

OnboardingFeature::OnboardingFeature(AppServices &services, AuthStore &auth, FrameFeature &frame)
    : profile_(services.session.http(), [&auth] { return auth.userNo(); }),
      guard_(auth, services.router, profile_, services.storage, services.clock,
             {
                 .groupCount = [groups = &frame.groupCount()] {
                     // Not loaded gives no value, which the guard can tell from a loaded count of
                     // 0.
                     return groups->loaded() ? std::optional(groups->count()) : std::nullopt;
                 },
                 .webTrust = [market = services.market] { return webLinkTrust(getWebTrust(market)); },
                 .dockLandingEnabled = [market = services.market] { return marketDockLanding(market); },
             }),
      profileSetup_(profile_, services.router, services.locale) {
    // The guard reads the count through a callback and cannot notice a change by itself.
    QObject::connect(&frame.groupCount(), &GroupCountStore::changed, &guard_, &LaunchGuard::evaluate);
}

void OnboardingFeature::mount() {
    guard_.mount();
}

} // namespace plix::app
