#pragma once

#include "core/routing/dock_landing_intent.h"
#include "core/routing/group_invite_intent.h"
#include "core/routing/route_guard.h"
#include "core/routing/web_intent.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace plix {
class Clock;
class KeyValueStore;
}

namespace plix::app {

class AuthStore;
class ProfileStore;
class Router;

struct LaunchGuardInputs {
    // The number of the user's non-archived islands, none while not loaded.
    std::function<std::optional<int>()> groupCount;
    std::function<WebLinkTrust()> webTrust;
    // None while undecided; never true in a market without docks.
    std::function<std::optional<bool>()> dockLandingEnabled;
};

// Sends the user where they must be after every change of the sign-in
// state, the route, the profile, the group count or a pending link: keeps
// the landing mark and the pending intents, and applies decideRoute's
// decisions to the router.
class LaunchGuard : public QObject {
    Q_OBJECT
public:
    // Every reference must outlive the guard.
    LaunchGuard(AuthStore &auth, Router &router, ProfileStore &profile, KeyValueStore &kv, Clock &clock,
                LaunchGuardInputs inputs, QObject *parent = nullptr);

    // Hydrates the stored intents once, then starts deciding.
    void mount();
    // A link from outside (the command line, a later launch). Validated here
    // before it is kept or followed; false when refused.
    bool openLink(const QString &link);
    // Something the guard reads changed.
    void evaluate();

    bool landingDone() const { return landingDone_; }
    WebIntentStore &webIntents() { return webIntents_; }
    GroupInviteIntentStore &groupInvites() { return groupInvites_; }
    QCoro::Task<> flushed();

private:
    QCoro::Task<> runMount();
    void followAuth();
    void decideOnce();
    void apply(const RouteGuardDecision &decision);

    AuthStore &auth_;
    Router &router_;
    ProfileStore &profile_;
    Clock &clock_;
    LaunchGuardInputs inputs_;
    WebIntentStore webIntents_;
    GroupInviteIntentStore groupInvites_;
    DockLandingIntentStore dockLandings_;
    QString authedUserNo_;
    QSet<QString> dispatched_;
    bool mounting_ = false;
    bool mounted_ = false;
    bool landingDone_ = false;
    bool deciding_ = false;
    bool decideAgain_ = false;
};

} // namespace plix::app
