/*
 * Drives the sign-in flow from choosing a method to a verified code, against a fake service that
 * logs each call as a line of text. Waits live in an OtpDeadlines object outside the flow and run
 * on a ManualClock, so tests move time by hand and can read a wait by its key. Answers arrive
 * through coroutines, so a test must let the event loop run after a submit before it reads the
 * result. Call counts include sends as well as verifies.
 */
#include "app/i18n/locale_store.h"
#include "app/features/session/otp_deadlines.h"
#include "app/features/session/sign_in_flow.h"
#include "core/env/api_response.h"
#include "core/time/manual_clock.h"
#include "fake_sign_in_service.h"
#include "support/await.h"
#include "support/markets.h"

#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::app;
using plix::test::waitUntil;
using Step = SignInFlow::Step;

namespace {

// The last argument stays 200 whatever the code, so how the flow reacts to 429 or 400 here follows
// from `code` alone.
std::exception_ptr apiError(double code, const QString &message, const QJsonValue &data = {}) {
    return std::make_exception_ptr(plix::ApiResponseError(code, message, data, 200));
}

// Keep `flow` as the last member: it is built from the others by reference, and members are
// destroyed in reverse order, so it goes before what it uses.
class SignInFlowTest : public ::testing::Test {
protected:
    SignInFlowTest() {
        // The network error test expects this exact text, so the flow must look it up in the
        // locale; errors from the API show their own message instead.
        locale.addTable(u"en-US"_s, {{u"login.networkError"_s, u"Network error. Please try again."_s}});
    }

    // Lets the flow's coroutines resume (Deferred waiters resume from the loop).
    void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }

    // Leaves the flow on the code step with one send made, if no wait runs for the address. The
    // default address has capitals and a trailing space, so callers also exercise normalising. An
    // ASSERT in a helper ends only the helper, so the calling test would run on after a failure.
    void toEmailCode(const QString &address = u"Ada@Example.com "_s) {
        flow.chooseEmail();
        flow.setEmail(address);
        flow.submit();
        settle();
        ASSERT_EQ(flow.step(), Step::Code);
    }

    plix::ManualClock clock;
    LocaleStore locale;
    OtpDeadlines deadlines{clock};
    test::FakeSignInService service;
    SignInFlow flow{service, deadlines, clock, locale, {.apiOrigin = u"https://api.test"_s}};
};

} // namespace

TEST_F(SignInFlowTest, EmailCodeSignInAndEnterSubmits) {
    QSignalSpy signedIn(&flow, &SignInFlow::signedIn);
    EXPECT_EQ(flow.step(), Step::Choice);
    flow.chooseEmail();
    // An address without a dot in its domain is not valid, so submit must not reach the service.
    flow.setEmail(u"ada@example"_s);
    EXPECT_FALSE(flow.canSend());
    flow.submit();
    EXPECT_TRUE(service.calls.isEmpty());

    toEmailCode();
    EXPECT_EQ(service.calls, QStringList{u"sendEmailOtp ada@example.com"_s});
    EXPECT_EQ(flow.codeHeader(), u"ada@example.com"_s);
    EXPECT_EQ(flow.resendSeconds(), 60);

    // An incomplete code is not sent; a pasted one keeps its digits and
    // submits itself.
    flow.setCode(u"12 3"_s);
    flow.submit();
    EXPECT_EQ(service.calls.size(), 1);
    flow.setCode(u"Code: 123-456 "_s);
    EXPECT_EQ(flow.code(), u"123456"_s);
    settle();
    EXPECT_EQ(service.calls.last(), u"verifyEmailOtp ada@example.com 123456"_s);
    // One send and one verify: the paste submitted by itself, and only once.
    EXPECT_EQ(service.calls.size(), 2);
    EXPECT_EQ(signedIn.count(), 1);
}

// Separate from SignInFlowTest because the market is fixed when the flow is built, and GetParam()
// supplies it there. The same member order rule holds.
class SignInFlowMarketTest : public ::testing::TestWithParam<plix::Market> {
protected:
    plix::ManualClock clock;
    LocaleStore locale;
    OtpDeadlines deadlines{clock};
    test::FakeSignInService service;
    SignInFlow flow{service, deadlines, clock, locale, {.apiOrigin = u"https://api.test"_s, .market = GetParam()}};
};

// Overseas starts with the method choice and the "1" area; cn goes straight
// to the phone form in the "86" area, with no choice to go back to.
TEST_P(SignInFlowMarketTest, StartsWhereTheMarketSignsIn) {
    const bool overseas = GetParam() == plix::Market::Overseas;
    EXPECT_EQ(flow.step(), overseas ? Step::Choice : Step::PhoneForm);
    EXPECT_EQ(flow.usingPhone(), !overseas);
    EXPECT_EQ(flow.areaCode(), overseas ? u"1"_s : u"86"_s);

    flow.choosePhone();
    flow.setAreaCode(u""_s); // a cleared field means the market's area
    const QString number = overseas ? u"4155550123"_s : u"13800138000"_s;
    flow.setPhoneText(number);
    ASSERT_TRUE(flow.phoneValid());
    flow.submit();
    QCoreApplication::processEvents();
    EXPECT_EQ(service.calls, QStringList{u"sendOtp +%1 %2"_s.arg(overseas ? u"1"_s : u"86"_s, number)});
    // The first back leaves the code step for the phone form. The second reaches the choice
    // overseas, while in cn it has nowhere to go and stays on the form.
    flow.back();
    flow.back();
    EXPECT_EQ(flow.step(), overseas ? Step::Choice : Step::PhoneForm);
}

INSTANTIATE_TEST_SUITE_P(Markets, SignInFlowMarketTest, plix::test::kEveryMarket, plix::test::marketName);

TEST_F(SignInFlowTest, PhoneFormAppliesAreaRules) {
    flow.choosePhone();
    EXPECT_EQ(flow.areaCode(), u"1"_s);
    // Eleven digits are typed, and the eleventh is dropped before formatting.
    flow.setPhoneText(u"41555501239"_s);
    EXPECT_EQ(flow.phoneText(), u"(415) 555-0123"_s);
    EXPECT_EQ(flow.phoneInputLimit(), 14);
    EXPECT_TRUE(flow.phoneValid());

    // Changing the area formats the text again under the new rules: the digits stay and the US
    // punctuation goes. They are not valid for 886, as they start neither with 9 nor with 09.
    flow.setAreaCode(u"+886"_s);
    EXPECT_EQ(flow.phoneText(), u"4155550123"_s);
    EXPECT_FALSE(flow.phoneValid());
    flow.setPhoneText(u"0912345678"_s);
    EXPECT_TRUE(flow.phoneValid());
    flow.submit();
    settle();
    // The service gets the number as typed, with its zero. Only the key of the wait drops it, so
    // retyping the number without the zero meets the same wait.
    EXPECT_EQ(service.calls, QStringList{u"sendOtp +886 0912345678"_s});
    EXPECT_EQ(flow.step(), Step::Code);
    EXPECT_EQ(flow.codeHeader(), u"+886 091****5678"_s);
    // The deadline is kept for the number without its leading zero.
    EXPECT_EQ(deadlines.remainingSeconds(u"https://api.test|+886/912345678"_s), 60);
}

// The 60 s countdown runs on the monotonic clock, ticks each second and
// blocks a resend until it ends; going back and in again cannot skip it.
TEST_F(SignInFlowTest, ResendCountdown) {
    toEmailCode();
    QSignalSpy changed(&flow, &SignInFlow::changed);
    // The event loop is not run before the check, so the tick has to come from advance() itself.
    clock.advance(1000);
    EXPECT_EQ(flow.resendSeconds(), 59);
    EXPECT_GE(changed.count(), 1);
    // Calling sendCode directly is held back too, not just a submit from the form; the count stays
    // at the first send.
    flow.sendCode();
    EXPECT_EQ(service.calls.size(), 1);

    flow.back();
    flow.back();
    toEmailCode(u"grace@example.com"_s); // another target has its own deadline
    flow.back();
    flow.setEmail(u"ada@example.com"_s);
    // The wait belongs to the address, not to the flow: Grace's send did not restart Ada's, which
    // still has 59 of its 60 seconds.
    EXPECT_EQ(flow.resendSeconds(), 59);
    flow.submit();
    // One send for each address; the submit just above added none.
    EXPECT_EQ(service.calls.size(), 2);

    // With the 1,000 ms from before, this makes exactly 60,000 ms since Ada's send.
    clock.advance(59'000);
    EXPECT_EQ(flow.resendSeconds(), 0);
    EXPECT_TRUE(flow.canSend());
}

TEST_F(SignInFlowTest, RateLimitedSendStartsTheDestinationWait) {
    struct Row {
        double retryAfter;
        int countdown;
    };
    // 30 is within the accepted 1 to 60 seconds and starts a countdown. 75 is above it, so the
    // message is shown but no wait begins.
    for (const Row row : {Row{30, 30}, Row{75, 0}}) {
        flow.reset();
        flow.chooseEmail();
        // Each row needs its own address. `deadlines` outlives reset(), so with a shared address
        // the 30 second wait of the first row would still run in the second.
        flow.setEmail(u"ada+%1@example.com"_s.arg(row.retryAfter));
        service.failNext(apiError(429, u"Please wait before requesting another code."_s,
                                  QJsonObject{{u"retryAfterSeconds"_s, row.retryAfter},
                                              {u"limitScope"_s, u"destination"_s}}));
        flow.submit();
        settle();
        EXPECT_EQ(flow.step(), Step::EmailForm);
        EXPECT_EQ(flow.errorText(), u"Please wait before requesting another code."_s);
        EXPECT_EQ(flow.resendSeconds(), row.countdown) << row.retryAfter;
    }
}

TEST_F(SignInFlowTest, RefusesTheCodeJustRejected) {
    toEmailCode();
    service.failNext(apiError(400, u"Invalid code"_s));
    // The sixth digit submits the code, so no submit call is needed.
    flow.setCode(u"111111"_s);
    settle();
    EXPECT_EQ(flow.errorText(), u"Invalid code"_s);
    EXPECT_TRUE(flow.codeRejected());
    EXPECT_FALSE(flow.canVerify());
    flow.submit();
    flow.setCode(u"1111111"_s); // a seventh digit leaves the rejected code as it is
    // One send and one verify. Neither the submit nor the seventh digit sent 111111 again, since
    // the text is cut to six digits and is still the rejected code.
    EXPECT_EQ(service.calls.size(), 2);

    // A network failure does not mark the code.
    service.failNext(std::make_exception_ptr(plix::Error(u"NetworkError"_s, u"offline"_s)));
    flow.setCode(u"222222"_s);
    settle();
    EXPECT_EQ(service.calls.size(), 3);
    EXPECT_EQ(flow.errorText(), u"Network error. Please try again."_s);
    // The server never judged 222222, so the user may try the same code again.
    EXPECT_TRUE(flow.canVerify());
}

TEST_F(SignInFlowTest, BackClearsTheCodeAndSingleFlight) {
    toEmailCode();
    flow.setCode(u"123"_s);
    flow.back();
    EXPECT_EQ(flow.step(), Step::EmailForm);
    EXPECT_EQ(flow.code(), u""_s);
    flow.back();
    EXPECT_EQ(flow.step(), Step::Choice);

    // One verify at a time.
    clock.advance(60'000);
    toEmailCode();
    // Holds the next service call open until resolve(), which keeps the flow verifying during the
    // submits that follow.
    auto pending = service.pendNext();
    flow.setCode(u"123456"_s);
    flow.submit();
    flow.submit();
    EXPECT_TRUE(flow.verifying());
    // Two sends and one verify: setCode started the verify, and both submits were ignored while it
    // was open.
    EXPECT_EQ(service.calls.size(), 3);
    pending.resolve();
    ASSERT_TRUE(waitUntil([&] { return !flow.verifying(); }, 2000));
}

// A send answered after the user went back leaves the screen where it is,
// but the target still waits for its countdown.
TEST_F(SignInFlowTest, LateSendAnswerKeepsTheStepTheUserChose) {
    flow.chooseEmail();
    flow.setEmail(u"ada@example.com"_s);
    auto pending = service.pendNext();
    flow.submit();
    EXPECT_TRUE(flow.sending());
    // Leaves the form while the send is still open, so the answer finds the flow on another step.
    flow.back();
    pending.resolve();
    ASSERT_TRUE(waitUntil([&] { return !flow.sending(); }, 2000));
    EXPECT_EQ(flow.step(), Step::Choice);
    EXPECT_EQ(deadlines.remainingSeconds(u"https://api.test|ada@example.com"_s), 60);
}

TEST_F(SignInFlowTest, FlowDestroyedDuringSendIsNotTouched) {
    // A flow of its own on the heap, so the test can destroy it early while the service and
    // deadlines it refers to live on in the fixture.
    auto other = std::make_unique<SignInFlow>(service, deadlines, clock, locale, SignInFlow::Options{});
    other->chooseEmail();
    other->setEmail(u"ada@example.com"_s);
    auto pending = service.pendNext();
    other->submit();
    other.reset();
    // Wakes the send after its flow is gone. There is no value to compare: the test passes if the
    // resumed coroutine gets through settle() without touching the destroyed flow and crashing.
    pending.resolve();
    settle();
    SUCCEED();
}
