#include "app/features/onboarding/profile_setup_form.h"
#include "app/features/onboarding/route_paths.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::ProfileSetupForm;
using plix::app::routePath;
using plix::app::routeSegments;

// Parameters land in their segment, percent-encoded as one component, or in
// the query; what the guard pushes is what the router can match.
TEST(RoutePaths, PatternsTakeTheirParameters) {
    const struct {
        QString route;
        plix::RouteParams params;
        QString path;
    } cases[] = {
        {u"/"_s, {}, u"/"_s},
        {u"/add-friends"_s, {{u"entry"_s, u"landing"_s}}, u"/add-friends?entry=landing"_s},
        {u"/g/[token]"_s, {{u"token"_s, u"abc"_s}, {u"region"_s, u"us"_s}}, u"/g/abc?region=us"_s},
        {u"/g/[token]"_s, {{u"token"_s, u"a/b?c"_s}}, u"/g/a%2Fb%3Fc"_s},
        {u"/web"_s, {{u"targetUrl"_s, u"https://x.test/p?q=1&r=2"_s}},
         u"/web?targetUrl=https%3A%2F%2Fx.test%2Fp%3Fq%3D1%26r%3D2"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(routePath(c.route, c.params), c.path) << c.route.toStdString();
}

TEST(RoutePaths, SignInScreensSitInTheGlobalGroup) {
    EXPECT_EQ(routeSegments(u"/login"_s), (QStringList{u"(global)"_s, u"login"_s}));
    EXPECT_EQ(routeSegments(u"/add-friends?entry=landing"_s), QStringList{u"add-friends"_s});
    EXPECT_EQ(routeSegments(u"/onboarding/profile"_s), (QStringList{u"onboarding"_s, u"profile"_s}));
    EXPECT_EQ(routeSegments(u"/"_s), QStringList());
}

// 1 unit up to U+007F, 2 above (a character outside the BMP counts once).
TEST(ProfileSetupRules, NicknameWidth) {
    const std::pair<QString, int> cases[] = {
        {u""_s, 0},
        {u"Ada"_s, 3},
        {u"宝贝"_s, 4},
        {u"é"_s, 2},
        {u"🐙"_s, 2},
        {QString(16, QChar(0x5B9D)), 32},
    };
    for (const auto &[text, width] : cases)
        EXPECT_EQ(ProfileSetupForm::nicknameWidth(text), width) << text.toStdString();
}
