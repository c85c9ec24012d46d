// The real sign-in screen in the real window against a private local
// service: request a code, type it, land on "/", restart signed in, sign out.
#include "app_window.h"

#include "app/features/onboarding/profile_setup_form.h"
#include "app/nav/router.h"
#include "app/features/onboarding/onboarding_feature.h"
#include "app/features/session/session_feature.h"
#include "app/features/session/auth_store.h"
#include "app/theme/theme.h"
#include "core/session/session_store.h"
#include "core/storage/file_secret_store.h"
#include "core/storage/sqlite_key_value_store.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::app::test::AppWindow;
using plix::test::waitUntil;
using Step = plix::app::SignInFlow::Step;

namespace {

class SignInEndToEnd : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can rely on a running
    // service and a usable profile folder.
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        ASSERT_TRUE(profile.isValid());
    }

    // Each call builds a new window over the same profile and service, so closing one and opening
    // another acts as a restart.
    std::unique_ptr<AppWindow> open(plix::Market market = plix::Market::Overseas) {
        return std::make_unique<AppWindow>(profile.path(), server.origin(), market);
    }

    // The stored session as the next start would read it.
    std::optional<plix::AuthSession> storedSession() {
        // Opens its own stores on the profile folder instead of asking a running app, so it sees
        // only what has reached the disk. It can be called with or without an open window.
        plix::SqliteKeyValueStore storage(profile.path());
        plix::FileSecretStore secrets(profile.path());
        const QString origin = server.origin().toString(QUrl::StripTrailingSlash);
        auto sessions = plix::createSessionStore(storage, secrets, [origin] { return origin; });
        return plix::test::await(sessions->load());
    }

    // Gtest makes a new fixture for each test, so accounts and stored sessions do not leak from
    // one test to the next. Windows are locals of the tests and close before these two members go.
    plix::test::DevServerFixture server;
    QTemporaryDir profile;
};

// A signed-in user without islands lands on "/" with the friend hub on top,
// and closes it.
void leaveFriendHub(AppWindow &app) {
    // The whole stack is compared, bottom entry first, so back() runs only once the hub is really
    // on top. It then leaves just "/".
    auto &router = app.root().router();
    ASSERT_TRUE(waitUntil([&] { return router.stack() == QStringList{u"/"_s, u"/add-friends?entry=landing"_s}; }))
        << router.stack().join(u' ').toStdString();
    router.back();
}

// Needs a signed-out window showing the method choice, and an address that has no account yet,
// since it waits for the profile setup. With a shot callback it also takes a detour through a
// rejected code. Its ASSERTs return from this function only, so callers must check HasFatalFailure
// before going on.
void signInByEmail(AppWindow &app, const QString &address, const std::function<void(const QString &)> &shot = {}) {
    auto &flow = app.root().feature<plix::app::SessionFeature>().signIn();
    QQuickItem *email = app.waitFor(u"continueWithEmail"_s);
    ASSERT_TRUE(email);
    if (shot)
        shot(u"1-method-choice"_s);
    app.click(email);
    ASSERT_TRUE(app.waitFor(u"emailField"_s));
    app.type(address);
    // Confirms that the typing reached the view-model before Enter sends the address.
    EXPECT_EQ(flow.email(), address);
    if (shot)
        shot(u"2-email-form"_s);
    app.pressEnter(); // Enter sends the code
    ASSERT_TRUE(waitUntil([&] { return flow.step() == Step::Code; })) << flow.errorText().toStdString();
    ASSERT_TRUE(app.waitFor(u"codeField"_s));
    EXPECT_EQ(flow.resendSeconds(), 60);
    if (shot) {
        // The wrong code 000111 is typed in two halves, so that the first picture shows a
        // half-filled field and the second the rejection.
        app.type(u"000"_s);
        shot(u"3-code-step"_s);
        app.type(u"111"_s); // the sixth digit submits
        ASSERT_TRUE(waitUntil([&] { return flow.codeRejected(); }));
        shot(u"4-code-rejected"_s);
        app.click(app.find(u"codeField"_s));
        // Six presses for the six digits. Anything left over would mix with the right code typed
        // next, so the field is checked to be empty.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(app.window().view(), Qt::Key_Backspace);
        EXPECT_EQ(flow.code(), u""_s);
    }
    app.type(plix::test::DevServerFixture::kFixedOtp); // submits itself
    // A new account sets up its profile first.
    ASSERT_TRUE(waitUntil([&] { return app.root().router().current() == u"/onboarding/profile"_s; }))
        << flow.errorText().toStdString();
    // The profile is filled in through its view-model rather than the form, as only the way past
    // it matters here. The nickname has to be set before save().
    app.root().feature<plix::app::OnboardingFeature>().profileSetup().setNickname(u"Ada"_s);
    app.root().feature<plix::app::OnboardingFeature>().profileSetup().save();
    leaveFriendHub(app);
    ASSERT_TRUE(app.waitFor(u"homeScreen"_s));
}

} // namespace

// Three starts share one profile: a first sign-in, a restart that must restore the same user, and
// a start after signing out. The inner block closes the first window before the stored session is
// read.
TEST_F(SignInEndToEnd, SignInRestartAndSignOut) {
    QString userNo;
    {
        auto app = open();
        signInByEmail(*app, u"ada@example.com"_s);
        // A failed ASSERT inside the helper does not stop this test, so it is stopped here.
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_EQ(app->root().feature<plix::app::SessionFeature>().auth().status(), plix::app::AuthStore::Status::Authed);
        // Kept beyond the window's life to compare with the user restored after the restart.
        userNo = app->root().feature<plix::app::SessionFeature>().auth().userNo();
        EXPECT_FALSE(userNo.isEmpty());
        // Leaving the screen resets its fields.
        EXPECT_EQ(app->root().feature<plix::app::SessionFeature>().signIn().step(), Step::Choice);
    }
    ASSERT_TRUE(storedSession());

    // A restart restores the session and opens on "/".
    auto app = open();
    // The account still has no islands, so the hub comes up again on a restored session.
    leaveFriendHub(*app);
    ASSERT_TRUE(app->waitFor(u"homeScreen"_s));
    EXPECT_EQ(app->root().feature<plix::app::SessionFeature>().auth().userNo(), userNo);
    EXPECT_EQ(app->root().router().stack(), QStringList{u"/"_s});

    // Sign out from the Me tab, through the confirmation dialog.
    app->click(app->waitFor(u"tab-me"_s));
    app->click(app->waitFor(u"signOut"_s));
    QQuickItem *confirm = app->waitFor(u"alertButton1"_s);
    ASSERT_TRUE(confirm);
    app->click(confirm);
    ASSERT_TRUE(waitUntil([&] { return app->root().router().current() == u"/login"_s; }));
    ASSERT_TRUE(app->waitFor(u"loginScreen"_s));
    EXPECT_EQ(app->root().feature<plix::app::SessionFeature>().auth().status(), plix::app::AuthStore::Status::Anon);
    // Polled, because the stored record may still be there for a moment after the login screen
    // shows.
    ASSERT_TRUE(waitUntil([&] { return !storedSession(); }));
    // The record goes first, the tokens right after it.
    const auto tokensKept = [&] {
        QFile file(QDir(profile.path()).filePath(u"secrets.json"_s));
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("accessToken");
    };
    EXPECT_TRUE(waitUntil([&] { return !tokensKept(); }));
    // Closes the old window first. Assigning open() directly would build the new one while the old
    // still used the same profile.
    app.reset();

    // And the next start is signed out.
    app = open();
    ASSERT_TRUE(app->waitFor(u"loginScreen"_s));
}

TEST_F(SignInEndToEnd, LegalLinksOpenTheServicePages) {
    auto app = open();
    app->click(app->waitFor(u"termsLink"_s));
    app->click(app->waitFor(u"privacyLink"_s));
    const QString origin = server.origin().toString(QUrl::StripTrailingSlash);
    // Comparing the full list also catches a wrong order or a link opened twice.
    EXPECT_EQ(app->openedUrls, (QStringList{origin + u"/legal/terms"_s, origin + u"/legal/privacy"_s}));
}

// The number field shows what the view-model made of the typing, also when
// a change of area code reshapes it.
TEST_F(SignInEndToEnd, PhoneFieldFollowsTheAreaRules) {
    auto app = open();
    app->click(app->waitFor(u"continueWithPhone"_s));
    QQuickItem *number = app->waitFor(u"phoneField"_s);
    ASSERT_TRUE(number);
    // Looks the item up anew on each call and reads it at once, so the named field must be on
    // screen.
    const auto shown = [&](const char *name) {
        return app->find(QString::fromLatin1(name))->property("text").toString();
    };
    // The x is dropped, and the remaining ten digits 4155550123 are shown grouped.
    app->type(u"415x5550123"_s);
    EXPECT_EQ(shown("phoneField"), u"(415) 555-0123"_s);
    app->click(app->find(u"areaCodeField"_s));
    // The field already holds 1, so typing 86 makes 186. Under that code the number loses its
    // grouping but keeps its digits and stays valid.
    app->type(u"86"_s);
    EXPECT_EQ(shown("areaCodeField"), u"186"_s);
    EXPECT_EQ(shown("phoneField"), u"4155550123"_s);
    EXPECT_TRUE(app->root().feature<plix::app::SessionFeature>().signIn().phoneValid());
}

// The cn market opens on the phone form in its own area and signs in by phone.
TEST_F(SignInEndToEnd, CnSignsInByPhoneFromTheFirstScreen) {
    auto app = open(plix::Market::Cn);
    auto &flow = app->root().feature<plix::app::SessionFeature>().signIn();
    ASSERT_TRUE(app->waitFor(u"phoneField"_s));
    // find() is asked only after the phone field has appeared; before that, a missing email button
    // would prove nothing.
    EXPECT_FALSE(app->find(u"continueWithEmail"_s));
    EXPECT_EQ(app->find(u"areaCodeField"_s)->property("text").toString(), u"86"_s);
    app->click(app->find(u"phoneField"_s));
    // The spaces are dropped: 138 0013 8000 becomes 13800138000.
    app->type(u"138 0013 8000"_s);
    EXPECT_EQ(flow.phoneText(), u"13800138000"_s);
    app->pressEnter();
    ASSERT_TRUE(waitUntil([&] { return flow.step() == Step::Code; })) << flow.errorText().toStdString();
    ASSERT_TRUE(app->waitFor(u"codeField"_s));
    app->type(plix::test::DevServerFixture::kFixedOtp); // submits itself
    ASSERT_TRUE(waitUntil([&] { return app->root().router().current() == u"/onboarding/profile"_s; }))
        << flow.errorText().toStdString();
}

// Screenshots of every step, light and dark, when PLIX_SHOTS_DIR names a folder.
TEST_F(SignInEndToEnd, Screenshots) {
    const QString dir = qEnvironmentVariable("PLIX_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLIX_SHOTS_DIR to take screenshots";
    // Both rounds share one profile and service, so each must end signed out for the next to start
    // at the method choice.
    for (const QString &appearance : {u"light"_s, u"dark"_s}) {
        auto app = open();
        app->root().theme().setAppearance(appearance);
        app->window().view()->resize(1100, 760);
        const auto shot = [&](const QString &name) {
            // Gives the screen time to settle before it is grabbed.
            QTest::qWait(250);
            EXPECT_TRUE(app->grab(u"%1/signin-%2-%3.png"_s.arg(dir, name, appearance)));
        };
        signInByEmail(*app, u"%1@example.com"_s.arg(appearance), shot);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        shot(u"6-home"_s);
        app->click(app->waitFor(u"tab-me"_s));
        app->click(app->waitFor(u"signOut"_s));
        app->waitFor(u"alertButton1"_s);
        shot(u"7-sign-out-dialog"_s);
        app->click(app->find(u"alertButton1"_s));
        // The phone form needs a signed-out screen, so picture 5 is taken last, after 6 and 7.
        ASSERT_TRUE(app->waitFor(u"continueWithPhone"_s));
        app->click(app->find(u"continueWithPhone"_s));
        ASSERT_TRUE(app->waitFor(u"phoneField"_s));
        app->type(u"4155550123"_s);
        shot(u"5-phone-form"_s);
    }
}
