#include "app/features/session/session_feature.h"

#include "app/features/onboarding/route_paths.h"
#include "app/nav/router.h"
#include "app/root/app_services.h"
#include "core/env/environment_state.h"
#include "core/routing/routes.h"
#include "core/session/session_http_stack.h"

using namespace Qt::StringLiterals;

namespace plix::app {

SessionFeature::SessionFeature(AppServices &services, Options options)
    : deadlines_(services.clock), auth_(services.session.controller(), services.clock),
      signIn_(auth_, deadlines_, services.clock, services.locale,
              {.apiOrigin = resolveApiBaseUrl(), .market = services.market}),
      google_(options.browserSignIn, auth_, signIn_, services.locale, services.market) {
    const auto leaveSignIn = [this, router = &services.router] {
        // By now the guard may have moved on (home, then a pending link):
        // only a sign-in screen still on top is replaced.
        if (isInRouteGroup(routeSegments(router->current()), u"(global)"_s))
            router->replace(u"/"_s);
        signIn_.reset();
    };
    QObject::connect(&signIn_, &SignInFlow::signedIn, &signIn_, leaveSignIn);
    QObject::connect(&google_, &GoogleSignIn::signedIn, &google_, leaveSignIn);
}

} // namespace plix::app
