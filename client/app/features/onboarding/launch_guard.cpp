/*
 * Gathers the sign-in state, the profile, the group count, the current route and the pending links
 * into one input, lets decideRoute choose, and carries the choice out on the router. Changes of
 * the auth store, the router and the profile lead to evaluate, which does nothing until runMount
 * has hydrated the stored intents. Moving the router triggers evaluate again, so decisions run in
 * a bounded loop rather than nested. A change of user drops what was kept for the previous one
 * before the next decision.
 */
#include "app/features/onboarding/launch_guard.h"

#include "app/features/onboarding/profile_store.h"
#include "app/features/onboarding/route_paths.h"
#include "app/nav/router.h"
#include "app/features/session/auth_store.h"
#include "core/logging/categories.h"
#include "core/routing/deep_link.h"
#include "core/time/clock.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

AuthStatus guardStatus(AuthStore::Status status) {
    switch (status) {
    case AuthStore::Status::Loading:
        return AuthStatus::Loading;
    case AuthStore::Status::Anon:
        return AuthStatus::Anon;
    case AuthStore::Status::Authed:
        return AuthStatus::Authed;
    }
    // Reached only by a value outside the enum, which is treated as still loading.
    return AuthStatus::Loading;
}

} // namespace

LaunchGuard::LaunchGuard(AuthStore &auth, Router &router, ProfileStore &profile, KeyValueStore &kv, Clock &clock,
                         LaunchGuardInputs inputs, QObject *parent)
    : QObject(parent), auth_(auth), router_(router), profile_(profile), clock_(clock), inputs_(std::move(inputs)),
      webIntents_(clock, inputs_.webTrust), groupInvites_(kv, clock),
      dockLandings_(kv, clock, [this] { return inputs_.dockLandingEnabled().value_or(false); }) {
    connect(&auth_, &AuthStore::changed, this, [this] {
        followAuth();
        evaluate();
    });
    connect(&router_, &Router::changed, this, &LaunchGuard::evaluate);
    connect(&profile_, &ProfileStore::changed, this, &LaunchGuard::evaluate);
}

void LaunchGuard::mount() {
    if (mounting_ || mounted_)
        return;
    mounting_ = true;
    // The user may have been signed in before mounting, in which case no change signal would start
    // the profile load.
    followAuth();
    runMount();
}

QCoro::Task<> LaunchGuard::runMount() {
    // The guard can be destroyed while a hydration is suspended, so members are touched after each
    // wait only if it still exists.
    const QPointer<LaunchGuard> self(this);
    auto invites = groupInvites_.hydrate();
    co_await std::move(invites);
    if (!self)
        co_return;
    auto landings = dockLandings_.hydrate();
    co_await std::move(landings);
    if (!self)
        co_return;
    mounting_ = false;
    // Earlier calls to evaluate returned at once; the one below makes up for them with the current
    // state.
    mounted_ = true;
    evaluate();
}

// Waits for the two stores built on the key-value store; web intents are created without it and
// have nothing to wait for.
QCoro::Task<> LaunchGuard::flushed() {
    const QPointer<LaunchGuard> self(this);
    auto invites = groupInvites_.flushed();
    co_await std::move(invites);
    if (!self)
        co_return;
    auto landings = dockLandings_.flushed();
    co_await std::move(landings);
}

bool LaunchGuard::openLink(const QString &link) {
    const auto parsed = parseDeepLink(link, inputs_.webTrust());
    if (!parsed) {
        qCWarning(lcApp) << "refused a link that is not valid";
        return false;
    }
    bool kept = false;
    switch (parsed->kind) {
    case DeepLinkKind::Web:
        kept = webIntents_.stash(parsed->params.constFirst().second, u"link"_s);
        break;
    case DeepLinkKind::GroupInvite: {
        // The first parameter is required and a second one, when given, is the region.
        GroupInvite invite{parsed->params.constFirst().second, std::nullopt};
        if (parsed->params.size() > 1)
            invite.region = parsed->params.at(1).second;
        kept = groupInvites_.stash(invite, u"link"_s);
        break;
    }
    case DeepLinkKind::FriendInvite:
        // A friend link is only meaningful to a signed-in user.
        kept = auth_.status() == AuthStore::Status::Authed;
        if (kept)
            router_.push(routePath(parsed->route, parsed->params));
        break;
    }
    qCInfo(lcApp) << (kept ? "opened a link" : "a link was not kept");
    // Stashing an intent is not connected to evaluate, so it is called here. Before mounting has
    // finished it does nothing, and a kept link waits for the decision at the end of runMount.
    evaluate();
    return kept;
}

// Loading and signed out both count as an empty user number. Going from empty to a user keeps a
// pending web link, so one opened before signing in is still followed; going from one user to
// another, or to none, drops it.
void LaunchGuard::followAuth() {
    const bool authed = auth_.status() == AuthStore::Status::Authed;
    const QString userNo = authed ? auth_.userNo() : QString();
    if (userNo == authedUserNo_)
        return;
    // Leaving the account, or another one: nothing of the old one is followed.
    if (!authedUserNo_.isEmpty())
        webIntents_.clearPending();
    authedUserNo_ = userNo;
    // A new user starts with an empty set, so their login dispatches are logged even if the
    // previous user had the same ones.
    dispatched_.clear();
    profile_.clear();
    if (authed)
        profile_.load();
}

void LaunchGuard::evaluate() {
    if (!mounted_)
        return;
    // Applying a decision moves the router, which asks again: decide once
    // more after this one instead of inside it.
    if (deciding_) {
        decideAgain_ = true;
        return;
    }
    // A route the router cannot show could otherwise bounce for ever.
    constexpr int kMaxPasses = 8;
    deciding_ = true;
    // Counts finished passes: if the eighth still asks for another, ++passes gives 8, the loop
    // ends with decideAgain_ set and the warning is logged.
    int passes = 0;
    do {
        decideAgain_ = false;
        decideOnce();
    } while (decideAgain_ && ++passes < kMaxPasses);
    if (decideAgain_)
        qCWarning(lcApp) << "route guard stopped after" << kMaxPasses << "passes at" << router_.current();
    deciding_ = false;
}

void LaunchGuard::decideOnce() {
    RouteGuardInput input;
    input.navigationReady = true;
    input.status = guardStatus(auth_.status());
    input.profile = profile_.profile();
    input.groupCount = inputs_.groupCount();
    input.segments = routeSegments(router_.current());
    input.webIntent = webIntents_.pending();
    input.groupInvite = groupInvites_.pending();
    input.dockLanding = dockLandings_.pending();
    input.dockLandingEnabled = inputs_.dockLandingEnabled();
    input.landingDone = landingDone_;
    input.nowMs = clock_.wallMs();
    apply(decideRoute(input));
}

void LaunchGuard::apply(const RouteGuardDecision &decision) {
    // Keep leaves the mark as it was, Set turns it on, and other values turn it off.
    if (decision.landing != LandingMark::Keep)
        landingDone_ = decision.landing == LandingMark::Set;
    if (decision.consumeWebIntent)
        webIntents_.consume();
    if (decision.consumeGroupInvite)
        groupInvites_.consume();
    if (decision.consumeDockLanding)
        dockLandings_.consume();
    if (const auto &dispatch = decision.loginDispatch) {
        // Each pair is logged once per user: the same target with 2 groups is logged one time, and
        // again when the count becomes 3.
        const QString key = u"%1|%2"_s.arg(dispatch->target).arg(dispatch->groupCount);
        if (!dispatched_.contains(key)) {
            dispatched_.insert(key);
            qCInfo(lcApp).noquote() << "login_dispatch target" << dispatch->target << "group_count"
                                    << dispatch->groupCount << "is_new_user" << dispatch->isNewUser;
        }
    }
    if (decision.dockLandingOpened)
        qCInfo(lcApp) << "dock_landing_open";

    const QString path = routePath(decision.route, decision.params);
    switch (decision.action) {
    case RouteAction::None:
        break;
    case RouteAction::Replace:
        router_.replace(path);
        break;
    case RouteAction::DismissTo:
        router_.dismissTo(path);
        break;
    case RouteAction::ReplaceAndPush:
        // A change signalled by the replace only requests another pass, so the push happens before
        // the next decision.
        router_.replace(path);
        router_.push(routePath(decision.pushRoute, decision.pushParams));
        break;
    case RouteAction::ResetToDock:
        router_.reset(path);
        break;
    }
}

} // namespace plix::app
