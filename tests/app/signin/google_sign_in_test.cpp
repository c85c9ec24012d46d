// "Continue with Google" over a fake shell: when it is offered, what each of
// the shell's failure codes shows, the service sign-in with the token, one
// attempt at a time, and leaving the screen mid-flow.
#include "app/features/session/browser_sign_in_host.h"
#include "app/features/session/google_sign_in.h"
#include "app/features/session/otp_deadlines.h"
#include "app/features/session/sign_in_flow.h"
#include "app/i18n/locale_store.h"
#include "core/async/deferred.h"
#include "core/env/api_response.h"
#include "core/errors/error.h"
#include "core/time/manual_clock.h"
#include "fake_sign_in_service.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::app;

namespace {

// Each failure passes the same "CommandError" and differs just in its code, so the code is what
// the table of cases below varies.
class ShellFailure final : public plix::Error {
public:
    explicit ShellFailure(QString code) : Error(u"CommandError"_s, std::move(code)) {}
};

// The shell's side: a status, and flows the test ends.
class FakeHost final : public BrowserSignInHost {
public:
    std::optional<bool> status = true; // nullopt: the status call fails
    int logins = 0;
    int cancels = 0;
    bool cancelEnds = true; // false: the flow ignores the cancel (it already had a token)
    // The test settles this handle to end the login in progress. Copies share one state, so a copy
    // taken after start() still ends that attempt.
    plix::Deferred<QString> flow;

    // Being a coroutine, it delivers the throw when the caller awaits the task, not at the call
    // itself.
    QCoro::Task<bool> configured() override {
        if (!status)
            throw ShellFailure(u"unavailable"_s);
        co_return *status;
    }
    QCoro::Task<QString> login() override {
        ++logins;
        // A fresh handle keeps an earlier attempt's outcome from answering this one. A test must
        // therefore call start() before it settles host.flow; settling sooner would touch the
        // handle dropped here.
        flow = {};
        co_return co_await flow;
    }
    void cancel() override {
        ++cancels;
        // Ends the flow with the same "cancelled" code that the failure table expects to show no
        // text.
        if (cancelEnds)
            flow.reject(ShellFailure(u"cancelled"_s));
    }
};

class GoogleSignInTest : public ::testing::Test {
protected:
    GoogleSignInTest() {
        // This runs after the members are built, so flow and google already hold the locale when
        // the texts arrive. The short, distinct values let an assertion tell which key was shown.
        locale.addTable(u"en-US"_s, {{u"login.desktopTimeout"_s, u"timed out"_s},
                                     {u"login.desktopFailed"_s, u"failed"_s},
                                     {u"login.desktopGoogleConfigurationError"_s, u"configuration"_s},
                                     {u"login.googleUnavailable"_s, u"unavailable"_s},
                                     {u"login.socialOverseasOnly"_s, u"overseas only"_s},
                                     {u"login.networkError"_s, u"network"_s}});
    }
    // One resumed coroutine can queue work for another, so the event loop gets several passes
    // before a test looks at the result.
    void settle() {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    // The shell's status arrives asynchronously; without the settle, available() could still give
    // the earlier answer.
    void show() {
        google.screenShown();
        settle();
    }

    // Declaration order matters: deadlines, flow and google take references to members above them,
    // and destruction runs in reverse.
    plix::ManualClock clock;
    LocaleStore locale;
    OtpDeadlines deadlines{clock};
    test::FakeSignInService service;
    SignInFlow flow{service, deadlines, clock, locale, {.apiOrigin = u"https://api.test"_s}};
    FakeHost host;
    GoogleSignIn google{&host, service, flow, locale, plix::Market::Overseas};
};

TEST_F(GoogleSignInTest, OfferedOnlyWhileTheShellSaysConfigured) {
    EXPECT_FALSE(google.available());
    EXPECT_FALSE(google.unavailable()); // not known yet: neither button nor note
    show();
    EXPECT_TRUE(google.available());

    // A plain "no" and a failed status call must end alike: no button, the note shown, and start()
    // never reaching the shell.
    for (const std::optional<bool> status : {std::optional(false), std::optional<bool>()}) {
        host.status = status;
        show();
        EXPECT_FALSE(google.available());
        EXPECT_TRUE(google.unavailable());
        google.start();
        EXPECT_EQ(host.logins, 0);
    }

    GoogleSignIn withoutShell{nullptr, service, flow, locale, plix::Market::Overseas};
    // No settle is needed here: with no shell to ask, the answer is there at once.
    withoutShell.screenShown();
    EXPECT_TRUE(withoutShell.unavailable());
}

TEST_F(GoogleSignInTest, SignsInWithTheTokenOneAttemptAtATime) {
    QSignalSpy signedIn(&google, &GoogleSignIn::signedIn);
    show();
    google.start();
    // The second start() comes while the first login is pending and must be ignored, hence one
    // login and later one service call.
    google.start();
    EXPECT_EQ(host.logins, 1);
    EXPECT_TRUE(google.running());
    host.flow.resolve(u"id-token"_s);
    settle();
    EXPECT_FALSE(google.running());
    EXPECT_EQ(service.calls, QStringList{u"googleLogin id-token"_s});
    EXPECT_EQ(signedIn.count(), 1);

    // The service's refusal shows its message and signs nobody in.
    service.failNext(std::make_exception_ptr(plix::ApiResponseError(401, u"Google sign-in failed."_s, {}, 401)));
    // The refusal was queued before this start because the fake service takes its outcome when
    // called; the first attempt found the queue empty and succeeded.
    google.start();
    host.flow.resolve(u"id-token"_s);
    settle();
    EXPECT_EQ(flow.errorText(), u"Google sign-in failed."_s);
    EXPECT_EQ(signedIn.count(), 1);
}

TEST_F(GoogleSignInTest, EachShellFailureShowsItsText) {
    struct Case {
        const char *code;
        const char *text;
        bool stillOffered;
    };
    const Case cases[] = {
        {"cancelled", "", true},
        {"timeout", "timed out", true},
        {"listener_failed", "failed", true},
        {"invalid_token", "failed", true},
        {"busy", "failed", true},
        {"configuration_error", "configuration", false},
        {"not_configured", "unavailable", false},
    };
    for (const auto &c : cases) {
        // Reading the status anew restores the offer. After "configuration_error" withdraws it,
        // "not_configured" could not start a login without this.
        show();
        // A leftover text makes the check after start() meaningful: a new attempt has to clear the
        // old error before its own result is known.
        flow.showError(u"previous"_s);
        google.start();
        EXPECT_TRUE(flow.errorText().isEmpty()) << c.code;
        host.flow.reject(ShellFailure(QString::fromLatin1(c.code)));
        settle();
        EXPECT_EQ(flow.errorText(), QString::fromUtf8(c.text)) << c.code;
        EXPECT_EQ(google.available(), c.stillOffered) << c.code;
    }
    EXPECT_TRUE(service.calls.isEmpty());
}

TEST_F(GoogleSignInTest, LeavingTheScreenCancelsAndDropsALateToken) {
    show();
    google.start();
    google.screenLeft();
    EXPECT_EQ(host.cancels, 1);
    settle();
    EXPECT_FALSE(google.running());

    // A shell that answers after the screen went: the token is not used.
    host.cancelEnds = false;
    show();
    google.start();
    plix::Deferred<QString> late = host.flow;
    google.screenLeft();
    // The screen is back before the token arrives, so a check of mere visibility would let it
    // through; the token must be tied to the attempt that was left.
    google.screenShown();
    late.resolve(u"late-token"_s);
    settle();
    EXPECT_TRUE(service.calls.isEmpty());
}

TEST_F(GoogleSignInTest, OutsideTheOverseasMarketTheAttemptFails) {
    // The shell reports itself configured here, so the market alone stops the attempt, before
    // login() is called. The text lands in the flow shared with the fixture.
    GoogleSignIn cn{&host, service, flow, locale, plix::Market::Cn};
    cn.screenShown();
    settle();
    cn.start();
    EXPECT_EQ(host.logins, 0);
    EXPECT_EQ(flow.errorText(), u"overseas only"_s);
}

} // namespace
