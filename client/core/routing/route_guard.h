#pragma once

#include "core/routing/dock_landing_intent.h"
#include "core/routing/group_invite_intent.h"
#include "core/routing/me_profile.h"
#include "core/routing/web_intent.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace plix {

enum class AuthStatus { Loading, Anon, Authed };

// Everything the guard looks at, as one value.
struct RouteGuardInput {
    bool navigationReady = false;
    bool debugTools = false;
    AuthStatus status = AuthStatus::Loading;
    std::optional<MeProfile> profile; // none while not loaded
    std::optional<int> groupCount;    // none while not loaded
    QStringList segments;             // the current route, groups in parentheses
    bool deferPostLoginLanding = false;
    std::optional<WebIntent> webIntent;
    std::optional<PendingGroupInvite> groupInvite;
    std::optional<DockLanding> dockLanding;
    std::optional<bool> dockLandingEnabled; // none while undecided
    bool landingDone = false;
    qint64 nowMs = 0; // wall time, for the intents' validity
};

using RouteParams = QList<QPair<QString, QString>>;

enum class RouteAction {
    None,
    Replace,        // replace the current route with `route`
    DismissTo,      // dismiss the stack back to `route`
    ReplaceAndPush, // replace with `route`, then push `pushRoute`
    ResetToDock,    // reset the stack to the dock tab with the landing
};

enum class LandingMark { Keep, Set, Clear };

struct LoginDispatch {
    QString target;
    int groupCount = 0;
    bool isNewUser = false;

    bool operator==(const LoginDispatch &) const = default;
};

struct RouteGuardDecision {
    RouteAction action = RouteAction::None;
    QString route;
    RouteParams params;
    QString pushRoute;
    RouteParams pushParams;
    LandingMark landing = LandingMark::Keep;
    // Which pending intents to take: the one acted on, or one found stale.
    bool consumeWebIntent = false;
    bool consumeGroupInvite = false;
    bool consumeDockLanding = false;
    std::optional<LoginDispatch> loginDispatch; // LOGIN_DISPATCH
    bool dockLandingOpened = false;             // DOCK_LANDING_OPEN

    bool operator==(const RouteGuardDecision &) const = default;
};

// Where the user must go now. Pure: the caller applies the decision.
RouteGuardDecision decideRoute(const RouteGuardInput &input);

// The launch target once the profile and group count are known.
QString launchTarget(const MeProfile &profile, int groupCount);

} // namespace plix
