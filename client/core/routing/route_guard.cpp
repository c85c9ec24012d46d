/*
 * Turns one snapshot of the app's state into a single navigation decision, through a chain of
 * checks in which the first that applies returns. The order is the priority: a pending web page
 * comes before the sign-in redirects, those before the launch target, and pending links before the
 * usual landing unless profile set-up is due. Nothing is kept between calls. The consume flags and
 * the landing mark tell the caller what to change, and the next snapshot has to reflect that, or
 * the same decision comes out again.
 */
#include "core/routing/route_guard.h"

#include "core/routing/routes.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

bool isOnboarding(const QStringList &segments) {
    return firstRouteSegment(segments) == u"onboarding"_s;
}

// The screen inside onboarding ("profile", "material"), or empty.
QString onboardingScreen(const QStringList &segments) {
    // Looks past leading route groups: "(main)", "onboarding", "material" gives "material", while
    // a route that ends at "onboarding" gives an empty string.
    const qsizetype at = segments.indexOf(u"onboarding"_s);
    return at >= 0 && at + 1 < segments.size() ? segments.at(at + 1) : QString();
}

// No value means stay put. While the status is Loading nobody is moved, since either redirect
// could turn out wrong a moment later.
std::optional<QString> authRedirect(AuthStatus status, bool inGlobal) {
    switch (status) {
    case AuthStatus::Loading:
        return std::nullopt;
    case AuthStatus::Anon:
        return inGlobal ? std::nullopt : std::optional(ROUTE_LOGIN);
    case AuthStatus::Authed:
        return inGlobal ? std::optional(ROUTE_HOME) : std::nullopt;
    }
    return std::nullopt;
}

// Step 10: a pending link target before the usual landing. True when it decided.
bool landOnPendingLink(const RouteGuardInput &input, RouteGuardDecision &decision) {
    if (input.groupInvite) {
        // Set before the freshness test, so a stale invite is dropped too and control falls
        // through to the dock landing. A fresh invite returns below and leaves a dock landing
        // pending for a later call.
        decision.consumeGroupInvite = true;
        if (isFreshIntent(input.groupInvite->at, input.nowMs)) {
            const GroupInvite &invite = input.groupInvite->invite;
            decision.landing = LandingMark::Set;
            decision.action = RouteAction::ReplaceAndPush;
            decision.route = ROUTE_HOME;
            decision.pushRoute = ROUTE_GROUP_INVITE;
            decision.pushParams = {{u"token"_s, invite.token}};
            if (invite.region)
                decision.pushParams.append({u"region"_s, *invite.region});
            return true;
        }
    }
    if (input.dockLanding) {
        if (!input.dockLandingEnabled)
            return true; // wait until dock landing is decided
        // The setting is known from here on. A stale intent, or one with dock landing turned off,
        // is consumed without navigating, and the false result lets the usual landing go ahead.
        decision.consumeDockLanding = true;
        if (*input.dockLandingEnabled && isFreshIntent(input.dockLanding->at, input.nowMs)) {
            decision.landing = LandingMark::Set;
            decision.dockLandingOpened = true;
            decision.action = RouteAction::ResetToDock;
            decision.route = u"/dock"_s;
            return true;
        }
    }
    return false;
}

} // namespace

// Profile set-up outranks the group count: three groups with an unfinished profile still give
// onboarding. With the profile done, 0 groups give the friend hub and 1 or more give home.
QString launchTarget(const MeProfile &profile, int groupCount) {
    if (needsProfileSetup(profile))
        return ROUTE_ONBOARDING_PROFILE;
    return groupCount > 0 ? ROUTE_HOME : ROUTE_ADD_FRIENDS;
}

RouteGuardDecision decideRoute(const RouteGuardInput &input) {
    RouteGuardDecision decision;
    // The untouched decision consumes nothing and keeps the landing mark, so pending intents
    // survive until navigation is ready.
    if (!input.navigationReady)
        return decision;
    const QStringList &segments = input.segments;
    const QString first = firstRouteSegment(segments);
    const bool authed = input.status == AuthStatus::Authed;

    // 1. Debug prototypes are left alone.
    if (input.debugTools && first == u"debug"_s)
        return decision;

    // 2. A pending web page; one stashed at sign-in waits for the landing.
    if (input.status != AuthStatus::Loading && input.webIntent &&
        (input.webIntent->source != u"login"_s || (authed && !input.deferPostLoginLanding))) {
        // Consumed whether or not it still opens. An age of 899,999 ms opens the page; 900,000 ms,
        // or a negative age after the clock was set back, only drops the intent, and the later
        // steps wait for the next call.
        decision.consumeWebIntent = true;
        const qint64 age = input.nowMs - input.webIntent->at;
        if (age >= 0 && age < kWebIntentTtlMs) {
            decision.action = RouteAction::Replace;
            decision.route = ROUTE_WEB;
            decision.params = {{u"targetUrl"_s, input.webIntent->targetUrl}};
        }
        return decision;
    }

    // 3. The web screen is left alone.
    if (first == u"web"_s)
        return decision;

    // 4-6. Sign-in state.
    const bool inGlobal = isInRouteGroup(segments, u"(global)"_s);
    const auto redirect = authRedirect(input.status, inGlobal);
    if (!authed) {
        // Loading and Anon both clear the mark, which lets step 13 open the friend hub again after
        // the next sign-in.
        decision.landing = LandingMark::Clear;
        if (redirect) {
            decision.action = RouteAction::DismissTo;
            decision.route = *redirect;
        }
        return decision;
    }
    // Comes before the wait in step 7, so leaving the signed-out screens does not depend on the
    // profile or group count having loaded.
    if (inGlobal) {
        decision.action = RouteAction::Replace;
        decision.route = ROUTE_HOME;
        return decision;
    }

    // 7. Wait for what the landing depends on.
    if (input.deferPostLoginLanding || !input.groupCount || !input.profile)
        return decision;

    // 8-9. The launch target.
    const QString target = launchTarget(*input.profile, *input.groupCount);
    // Filled in on each call that gets this far, not just the first after sign-in, so a caller
    // that wants it once must keep track itself.
    decision.loginDispatch = LoginDispatch{target, *input.groupCount, *input.groupCount == 0};

    // 10. Pending links first, outside onboarding.
    if (target != ROUTE_ONBOARDING_PROFILE && !isOnboarding(segments) && landOnPendingLink(input, decision))
        return decision;

    if (target == ROUTE_ONBOARDING_PROFILE) {
        // 11. Profile set-up, unless already in it or choosing a costume.
        const bool settingUp = isOnboarding(segments) && onboardingScreen(segments) != u"material"_s;
        // The "material" screen does not count as set-up, so a user there with an unfinished
        // profile is sent back to the profile screen.
        if (!settingUp && first != u"costume"_s) {
            decision.action = RouteAction::DismissTo;
            decision.route = ROUTE_ONBOARDING_PROFILE;
        }
        return decision;
    }
    if (target == ROUTE_HOME) {
        // 12. Home: out of finished onboarding screens.
        decision.landing = LandingMark::Clear;
        if (isOnboarding(segments) && onboardingScreen(segments) != u"material"_s) {
            decision.action = RouteAction::Replace;
            decision.route = ROUTE_HOME;
        }
        return decision;
    }
    // 13. The friend hub, once per sign-in.
    if (input.landingDone)
        return decision;
    // Already at a hub arrival: mark it without navigating. In onboarding or on another pairing
    // screen, such as "scan", neither branch runs, so the mark stays unset and the hub can still
    // open later.
    if (HUB_ARRIVAL_SEGMENTS.contains(first)) {
        decision.landing = LandingMark::Set;
    } else if (!isOnboarding(segments) && !pairingLineSegments().contains(first)) {
        // The mark stops the hub from being pushed again on the next call. Home is put underneath,
        // so going back from the hub has somewhere to lead.
        decision.landing = LandingMark::Set;
        decision.action = RouteAction::ReplaceAndPush;
        decision.route = ROUTE_HOME;
        decision.pushRoute = ROUTE_ADD_FRIENDS;
        decision.pushParams = {{u"entry"_s, u"landing"_s}};
    }
    return decision;
}

} // namespace plix
