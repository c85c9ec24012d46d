// Launch routing in the real window against a private local service: a new
// account goes through profile set-up to "/" with the friend hub on top once,
// and a group invite link opened while signed out is followed after sign-in,
// also across a restart.
#include "app_window.h"

#include "app/features/onboarding/launch_guard.h"
#include "app/features/onboarding/profile_setup_form.h"
#include "app/features/onboarding/profile_store.h"
#include "app/nav/router.h"
#include "app/features/onboarding/onboarding_feature.h"
#include "app/features/session/session_feature.h"
#include "app/features/session/auth_store.h"
#include "app/theme/theme.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickView>
#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::test::AppWindow;
using plix::test::waitUntil;

namespace {

const QString kHubLanding = u"/add-friends?entry=landing"_s;

class GuardEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        ASSERT_TRUE(profile.isValid());
    }

    std::unique_ptr<AppWindow> open() { return std::make_unique<AppWindow>(profile.path(), server.origin()); }

    // Signs in through the sign-in flow with the fixed code.
    void signIn(AppWindow &app, const QString &email) {
        auto &flow = app.root().feature<plix::app::SessionFeature>().signIn();
        ASSERT_TRUE(waitUntil([&] { return app.root().feature<plix::app::SessionFeature>().auth().status() == plix::app::AuthStore::Status::Anon; }));
        flow.chooseEmail();
        flow.setEmail(email);
        flow.submit();
        ASSERT_TRUE(waitUntil([&] { return flow.step() == plix::app::SignInFlow::Step::Code; }))
            << flow.errorText().toStdString();
        flow.setCode(plix::test::DevServerFixture::kFixedOtp);
        flow.submit();
        ASSERT_TRUE(waitUntil([&] { return app.root().feature<plix::app::SessionFeature>().auth().status() == plix::app::AuthStore::Status::Authed; }))
            << flow.errorText().toStdString();
    }

    // An account that exists and has a nickname; its sign-in code may be
    // asked for again at once.
    void namedAccount(const QString &email) {
        const auto user = server.signIn(email);
        ASSERT_FALSE(user.userNo.isEmpty());
        const auto named = server.request("PUT", u"/api/me/profile"_s,
                                          QJsonObject{{u"nickname"_s, u"Kai"_s}, {u"avatar"_s, QJsonValue()}},
                                          user.accessToken);
        ASSERT_EQ(named.code(), 0) << named.message().toStdString();
        ASSERT_TRUE(server.advanceClock(61'000));
    }

    plix::test::DevServerFixture server;
    QTemporaryDir profile;
};

TEST_F(GuardEndToEnd, NewAccountSetsUpItsProfileThenLandsOnTheFriendHubOnce) {
    auto app = open();
    auto &router = app->root().router();
    signIn(*app, u"newcomer@example.com"_s);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return router.current() == u"/onboarding/profile"_s; })) << router.current().toStdString();
    ASSERT_TRUE(app->waitFor(u"profileSetupScreen"_s));

    const QString shots = qEnvironmentVariable("PLIX_SHOTS_DIR");
    const auto shot = [&](const QString &name) {
        if (shots.isEmpty())
            return;
        QTest::qWait(250);
        EXPECT_TRUE(app->grab(u"%1/guard-%2.png"_s.arg(shots, name)));
    };
    app->window().view()->resize(1100, 760);
    shot(u"onboarding-empty-light"_s);

    // Over the limit: 17 Chinese characters are 34 width units.
    auto &form = app->root().feature<plix::app::OnboardingFeature>().profileSetup();
    form.setNickname(QString(17, QChar(0x5B9D)));
    EXPECT_TRUE(form.overLimit());
    EXPECT_FALSE(form.canSave());
    EXPECT_EQ(app->find(u"profileSetupError"_s)->property("text").toString(),
              u"Up to 32 letters (16 Chinese characters)"_s);
    shot(u"onboarding-too-long-light"_s);
    form.setNickname(QString());

    app->click(app->waitFor(u"nicknameField"_s));
    app->type(u"Ada"_s);
    EXPECT_EQ(form.nickname(), u"Ada"_s);
    app->click(app->waitFor(u"avatarChoice-avatar-fox"_s));
    EXPECT_EQ(form.avatar(), u"avatar-fox"_s);
    shot(u"onboarding-filled-light"_s);
    app->root().theme().setAppearance(u"dark"_s);
    shot(u"onboarding-filled-dark"_s);
    app->root().theme().setAppearance(u"light"_s);
    app->click(app->find(u"profileContinue"_s));

    ASSERT_TRUE(waitUntil([&] { return router.stack() == QStringList{u"/"_s, kHubLanding}; }))
        << router.stack().join(u' ').toStdString();
    // The service's answer to the set-up is what the store holds.
    EXPECT_EQ(app->root().feature<plix::app::OnboardingFeature>().profile().nickname(), u"Ada"_s);
    EXPECT_EQ(app->root().feature<plix::app::OnboardingFeature>().profile().avatar(), u"avatar-fox"_s);
    EXPECT_FALSE(app->root().feature<plix::app::OnboardingFeature>().profile().needsProfileSetup());

    // Moving around afterwards never brings the hub back.
    router.back();
    router.push(u"/settings/private-mode"_s);
    ASSERT_TRUE(app->waitFor(u"privateModeScreen"_s));
    // The screen reads the settings, and a switch saves through the versioned update.
    // The screen's own view-model.
    const QPointer<QObject> privacy = app->find(u"privateModeScreen"_s)->property("view").value<QObject *>();
    ASSERT_TRUE(privacy);
    const auto shows = [&](const char *name) { return privacy->property(name).toBool(); };
    ASSERT_TRUE(waitUntil([&] { return shows("ready"); }));
    EXPECT_FALSE(shows("hideMessageDetails"));
    app->click(app->waitFor(u"hideMessageDetails"_s));
    ASSERT_TRUE(waitUntil([&] { return shows("hideMessageDetails") && !shows("saving"); }));
    EXPECT_EQ(privacy->property("errorText").toString(), QString());
    shot(u"private-mode-light"_s);
    router.back();
    // Leaving the screen destroys its view-model with it.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the old screen's deleteLater
        return privacy.isNull();
    }));
    QTest::qWait(200);
    EXPECT_EQ(router.stack(), QStringList{u"/"_s});
    EXPECT_TRUE(app->root().feature<plix::app::OnboardingFeature>().guard().landingDone());
}

TEST_F(GuardEndToEnd, GroupInviteOpenedSignedOutIsFollowedAfterRestartAndSignIn) {
    namedAccount(u"invited@example.com"_s);
    ASSERT_FALSE(HasFatalFailure());
    const QString token = u"Ab3_-"_s + QString(38, u'x');
    {
        auto app = open();
        ASSERT_TRUE(waitUntil([&] { return app->root().feature<plix::app::SessionFeature>().auth().status() == plix::app::AuthStore::Status::Anon; }));
        // Refused links change nothing.
        EXPECT_FALSE(app->root().feature<plix::app::OnboardingFeature>().guard().openLink(u"plix://g/../settings"_s));
        EXPECT_FALSE(app->root().feature<plix::app::OnboardingFeature>().guard().openLink(u"plix://g/%1?region=eu"_s.arg(token)));
        EXPECT_FALSE(app->root().feature<plix::app::OnboardingFeature>().guard().groupInvites().pending());
        app->root().openDeepLink(u"plix://g/%1?region=us"_s.arg(token));
        ASSERT_TRUE(app->root().feature<plix::app::OnboardingFeature>().guard().groupInvites().pending());
        // Signed out, the user stays on the sign-in screen.
        QTest::qWait(100);
        EXPECT_EQ(app->root().router().stack(), QStringList{u"/login"_s});
        plix::test::await(app->root().feature<plix::app::OnboardingFeature>().guard().flushed());
    }

    auto app = open();
    auto &router = app->root().router();
    signIn(*app, u"invited@example.com"_s);
    ASSERT_FALSE(HasFatalFailure());
    const QString invite = u"/g/%1?region=us"_s.arg(token);
    ASSERT_TRUE(waitUntil([&] { return router.stack() == QStringList{u"/"_s, invite}; }))
        << router.stack().join(u' ').toStdString();
    EXPECT_FALSE(app->root().feature<plix::app::OnboardingFeature>().guard().groupInvites().pending());
    plix::test::await(app->root().feature<plix::app::OnboardingFeature>().guard().flushed());
    app.reset();

    // Followed once: the next start restores the session and stays home.
    app = open();
    ASSERT_TRUE(waitUntil([&] { return app->root().feature<plix::app::SessionFeature>().auth().status() == plix::app::AuthStore::Status::Authed; }));
    QTest::qWait(300);
    EXPECT_FALSE(app->root().router().stack().contains(invite));
}

} // namespace

// The sign-in screen's own "signed in" may come after the guard already
// moved on (here to the friend hub): it must not replace that screen.
TEST_F(GuardEndToEnd, LateSignedInNoticeLeavesTheGuardsRoute) {
    namedAccount(u"late@example.com"_s);
    ASSERT_FALSE(HasFatalFailure());
    auto app = open();
    auto &router = app->root().router();
    signIn(*app, u"late@example.com"_s);
    ASSERT_FALSE(HasFatalFailure());
    const QStringList landed{u"/"_s, u"/add-friends?entry=landing"_s};
    ASSERT_TRUE(waitUntil([&] { return router.stack() == landed; })) << router.stack().join(u' ').toStdString();
    emit app->root().feature<plix::app::SessionFeature>().signIn().signedIn();
    EXPECT_EQ(router.stack(), landed);
    plix::test::await(app->root().feature<plix::app::OnboardingFeature>().guard().flushed());
}
