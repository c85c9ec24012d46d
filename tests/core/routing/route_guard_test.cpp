// The guard's decisions as a table: inputs on the left, the navigation and
// bookkeeping it asks for on the right.
#include "core/routing/route_guard.h"
#include "core/routing/routes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Builds one RouteGuardInput per situation, passes it to decideRoute and compares the returned
// action, routes, landing mark and consume flags with the expected ones. signedIn and signedOut
// supply ready-made inputs; cases() copies and alters them and pairs each with its outcome, and
// the first test walks that list. The second test covers route parameters and the dispatch record,
// which the table does not compare. Time enters solely through nowMs, so every age is an exact
// offset from one fixed instant.
constexpr qint64 kNow = 1'700'000'000'000;
constexpr qint64 kHour = 3'600'000;

// The nickname stays optional so that a case can tell one that is not set (nullopt) from a blank
// one; the table expects both to lead to profile set-up.
MeProfile profileNamed(std::optional<QString> nickname) {
    MeProfile profile;
    profile.userNo = u"100001"_s;
    profile.plixNo = u"52400001"_s;
    profile.nickname = std::move(nickname);
    return profile;
}

// Fills in what the guard otherwise waits for: readiness, a profile and a known group count. A
// case that needs one of them missing resets it on its own copy.
RouteGuardInput signedIn(QStringList segments, int groupCount, std::optional<QString> nickname = u"Ava"_s) {
    RouteGuardInput input;
    input.navigationReady = true;
    input.status = AuthStatus::Authed;
    input.profile = profileNamed(std::move(nickname));
    input.groupCount = groupCount;
    input.segments = std::move(segments);
    input.nowMs = kNow;
    return input;
}

// Sets no profile or group count, since the guard has to decide these states without them.
RouteGuardInput signedOut(QStringList segments, AuthStatus status = AuthStatus::Anon) {
    RouteGuardInput input;
    input.navigationReady = true;
    input.status = status;
    input.segments = std::move(segments);
    input.nowMs = kNow;
    return input;
}

GroupInvite invite() {
    return {QString(43, u'a'), u"us"_s};
}

// One row of the table. The defaults describe a decision that pushes nothing, leaves the landing
// mark alone and consumes nothing, so a row spells out the trailing members only where it expects
// more. Rows are filled by position: swapping the two bools would still compile but change what
// the rows expect.
struct Case {
    const char *name;
    RouteGuardInput input;
    RouteAction action;
    QString route;
    QString pushRoute = {};
    LandingMark landing = LandingMark::Keep;
    bool consumesWeb = false;
    bool consumesInvite = false;
};

std::vector<Case> cases() {
    std::vector<Case> table;
    // Each row holds its own copy of the input, so a variable such as dock can be changed and
    // added again without altering the row already stored.
    const auto add = [&](Case c) { table.push_back(std::move(c)); };
    const QStringList tabs{u"(main)"_s, u"index"_s};
    const QStringList login{u"(global)"_s, u"login"_s};

    RouteGuardInput notReady = signedOut(tabs);
    notReady.navigationReady = false;
    add({"navigation not ready", notReady, RouteAction::None, {}});
    add({"signed out on a tab is sent to sign-in", signedOut(tabs), RouteAction::DismissTo, ROUTE_LOGIN, {},
         LandingMark::Clear});
    add({"signed out on a deep screen too", signedOut({u"chat"_s, u"dm"_s, u"c1"_s}), RouteAction::DismissTo,
         ROUTE_LOGIN, {}, LandingMark::Clear});
    // Staying put still clears the mark, so an earlier landing does not carry over into the next
    // sign-in.
    add({"signed out on sign-in stays", signedOut(login), RouteAction::None, {}, {}, LandingMark::Clear});
    add({"loading does nothing but forget the landing", signedOut(tabs, AuthStatus::Loading), RouteAction::None, {},
         {}, LandingMark::Clear});
    RouteGuardInput debug = signedOut({u"debug"_s});
    debug.debugTools = true;
    add({"debug prototype left alone", debug, RouteAction::None, {}});
    add({"debug route without debug tools is guarded", signedOut({u"debug"_s}), RouteAction::DismissTo, ROUTE_LOGIN,
         {}, LandingMark::Clear});
    add({"signed in on sign-in goes home", signedIn(login, 2), RouteAction::Replace, ROUTE_HOME});

    // Unknown is not the same as zero here: taking a missing group count as 0 would send a user
    // who has groups to the friend hub.
    RouteGuardInput noProfile = signedIn(tabs, 2);
    noProfile.profile.reset();
    add({"waits for the profile", noProfile, RouteAction::None, {}});
    RouteGuardInput noCount = signedIn(tabs, 2);
    noCount.groupCount.reset();
    add({"waits for the group count", noCount, RouteAction::None, {}});
    // With 0 groups this input would land on the friend hub, so the None shows that the deferral
    // alone holds it back.
    RouteGuardInput deferred = signedIn(tabs, 0);
    deferred.deferPostLoginLanding = true;
    add({"waits while the push guide is pending", deferred, RouteAction::None, {}});

    add({"no nickname goes to profile set-up", signedIn(tabs, 0, std::nullopt), RouteAction::DismissTo,
         ROUTE_ONBOARDING_PROFILE});
    // Three groups do not outweigh the missing name: set-up comes before the rule that users with
    // groups stay home.
    add({"blank nickname too", signedIn(tabs, 3, u"  "_s), RouteAction::DismissTo, ROUTE_ONBOARDING_PROFILE});
    add({"already in set-up stays", signedIn({u"onboarding"_s, u"profile"_s}, 0, std::nullopt), RouteAction::None,
         {}});
    add({"the material screen is sent back to set-up",
         signedIn({u"onboarding"_s, u"material"_s}, 0, std::nullopt), RouteAction::DismissTo,
         ROUTE_ONBOARDING_PROFILE});
    add({"choosing a costume stays", signedIn({u"costume"_s}, 0, std::nullopt), RouteAction::None, {}});

    add({"with islands stays home", signedIn(tabs, 2), RouteAction::None, {}, {}, LandingMark::Clear});
    add({"finished set-up screen goes home", signedIn({u"onboarding"_s, u"profile"_s}, 2), RouteAction::Replace,
         ROUTE_HOME, {}, LandingMark::Clear});

    // Home is put in place first and the hub pushed over it, so that leaving the hub has a screen
    // to return to.
    add({"new user lands on the friend hub", signedIn(tabs, 0), RouteAction::ReplaceAndPush, ROUTE_HOME,
         ROUTE_ADD_FRIENDS, LandingMark::Set});
    // Differs from the row above only in landingDone. Without that check, every evaluation on a
    // tab with no groups would push the hub again.
    RouteGuardInput landed = signedIn(tabs, 0);
    landed.landingDone = true;
    add({"the hub is pushed once per sign-in", landed, RouteAction::None, {}});
    add({"already on the hub only marks the landing", signedIn({u"add-friends"_s}, 0), RouteAction::None, {}, {},
         LandingMark::Set});
    add({"on the pairing line nothing happens", signedIn({u"scan"_s}, 0), RouteAction::None, {}});
    add({"in onboarding nothing happens", signedIn({u"onboarding"_s, u"material"_s}, 0), RouteAction::None, {}});

    RouteGuardInput web = signedIn(tabs, 2);
    web.webIntent = WebIntent{u"https://example.com/"_s, u"push"_s, kNow - 1000};
    add({"a pending web page opens", web, RouteAction::Replace, ROUTE_WEB, {}, LandingMark::Keep, true});
    // An age of exactly 900,000 ms already counts as expired. The intent is still consumed, so it
    // does not come up again, and the mark is kept where the same tabs and two groups without an
    // intent would clear it.
    RouteGuardInput staleWeb = web;
    staleWeb.webIntent->at = kNow - 900'000;
    add({"a 15-minute-old web page is dropped", staleWeb, RouteAction::None, {}, {}, LandingMark::Keep, true});
    // Not consumed, so the page can still open once the guide is done.
    RouteGuardInput loginWeb = web;
    loginWeb.webIntent->source = u"login"_s;
    loginWeb.deferPostLoginLanding = true;
    add({"a sign-in web page waits for the push guide", loginWeb, RouteAction::None, {}});
    RouteGuardInput anonLoginWeb = signedOut(tabs);
    anonLoginWeb.webIntent = WebIntent{u"https://example.com/"_s, u"login"_s, kNow};
    add({"a sign-in web page waits for sign-in", anonLoginWeb, RouteAction::DismissTo, ROUTE_LOGIN, {},
         LandingMark::Clear});
    add({"on the web screen nothing happens", signedIn({u"web"_s}, 0), RouteAction::None, {}});

    // 23 hours is inside the one-day limit. The mark is set along with the invite, so the hub does
    // not follow it.
    RouteGuardInput invited = signedIn(tabs, 0);
    invited.groupInvite = PendingGroupInvite{invite(), kNow - 23 * kHour};
    add({"a pending invite wins over the hub", invited, RouteAction::ReplaceAndPush, ROUTE_HOME,
         ROUTE_GROUP_INVITE, LandingMark::Set, false, true});
    // At 25 hours the invite is consumed without being opened, and the same decision goes on to
    // the hub as if there had been none.
    RouteGuardInput staleInvite = invited;
    staleInvite.groupInvite->at = kNow - 25 * kHour;
    add({"a 25-hour-old invite is dropped", staleInvite, RouteAction::ReplaceAndPush, ROUTE_HOME, ROUTE_ADD_FRIENDS,
         LandingMark::Set, false, true});
    RouteGuardInput inviteDuringSetup = invited;
    inviteDuringSetup.profile->nickname.reset();
    add({"the invite waits for profile set-up", inviteDuringSetup, RouteAction::DismissTo,
         ROUTE_ONBOARDING_PROFILE});

    // dockLandingEnabled has three states: unset means wait, false drops the landing, true opens
    // it. The same variable is stepped through them.
    RouteGuardInput dock = signedIn(tabs, 2);
    dock.dockLanding = DockLanding{u"dock"_s, u"d1"_s, {}, {}, u"link"_s, kNow};
    add({"a dock landing waits while undecided", dock, RouteAction::None, {}});
    dock.dockLandingEnabled = false;
    add({"a dock landing is dropped where docks are off", dock, RouteAction::None, {}, {}, LandingMark::Clear});
    dock.dockLandingEnabled = true;
    add({"a dock landing opens the dock", dock, RouteAction::ResetToDock, u"/dock"_s, {}, LandingMark::Set});
    return table;
}

TEST(RouteGuardTest, DecisionTable) {
    for (const Case &c : cases()) {
        // Names the failing row. The checks are EXPECT, so one wrong row does not hide the rest.
        SCOPED_TRACE(c.name);
        const RouteGuardDecision decision = decideRoute(c.input);
        EXPECT_EQ(decision.action, c.action);
        EXPECT_EQ(decision.route, c.route);
        EXPECT_EQ(decision.pushRoute, c.pushRoute);
        EXPECT_EQ(decision.landing, c.landing);
        EXPECT_EQ(decision.consumeWebIntent, c.consumesWeb);
        EXPECT_EQ(decision.consumeGroupInvite, c.consumesInvite);
    }
}

// One input gains an invite and then a web page, so each step also shows precedence: the invite
// beats the hub, and the page beats the invite.
TEST(RouteGuardTest, LandingParametersAndDispatchRecord) {
    RouteGuardInput input = signedIn({u"(main)"_s, u"index"_s}, 0);
    RouteGuardDecision hub = decideRoute(input);
    EXPECT_EQ(hub.pushParams, (RouteParams{{u"entry"_s, u"landing"_s}}));
    EXPECT_EQ(hub.loginDispatch, (LoginDispatch{ROUTE_ADD_FRIENDS, 0, true}));

    input.groupInvite = PendingGroupInvite{invite(), kNow};
    const RouteGuardDecision toInvite = decideRoute(input);
    EXPECT_EQ(toInvite.pushParams, (RouteParams{{u"token"_s, QString(43, u'a')}, {u"region"_s, u"us"_s}}));

    input.webIntent = WebIntent{u"https://example.com/a?b=1"_s, u"link"_s, kNow};
    const RouteGuardDecision toWeb = decideRoute(input);
    // The address travels as a parameter value with its query intact, not as part of the route.
    EXPECT_EQ(toWeb.params, (RouteParams{{u"targetUrl"_s, u"https://example.com/a?b=1"_s}}));
    EXPECT_FALSE(toWeb.consumeGroupInvite); // the invite waits for the next evaluation
}

} // namespace
} // namespace plix
