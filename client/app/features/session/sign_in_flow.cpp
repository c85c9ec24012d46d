/*
 * Drives signing in with a one-time code, from the choice of method through the address form to
 * the code step. Setters reshape the input and emit the single changed signal, upon which the
 * derived properties are computed afresh. sendCode and verifyCode check their preconditions, then
 * start runSend or runVerify, coroutines that copy their input before suspending. attempt_ ties a
 * result to the step that started it, while resend deadlines are kept per target in OtpDeadlines,
 * apart from the screen state. A timer signals changed whenever the visible countdown moves.
 */
#include "app/features/session/sign_in_flow.h"

#include "app/i18n/locale_store.h"
#include "app/features/session/email_rules.h"
#include "app/features/session/otp_deadlines.h"
#include "app/features/session/phone_rules.h"
#include "app/features/session/sign_in_service.h"
#include "core/session/sign_in_rules.h"
#include "core/env/api_response.h"
#include "core/time/clock.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix::app {

// Rethrowing is the way to sort an exception_ptr by type. `failure` must not be null, since
// std::rethrow_exception requires an exception.
QString signInErrorText(std::exception_ptr failure, const LocaleStore &locale) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiResponseError &error) {
        return error.message();
    } catch (...) {
        return locale.text(u"login.networkError"_s);
    }
}

SignInFlow::SignInFlow(SignInService &service, OtpDeadlines &deadlines, Clock &clock, const LocaleStore &locale,
                       Options options, QObject *parent)
    : QObject(parent), service_(service), deadlines_(deadlines), locale_(locale), options_(std::move(options)),
      phone_(options_.market),
      ticker_(clock.createTimer(this)) {
    // resendSeconds is computed on reading, so each timeout only has to plan the next one and make
    // QML read again.
    connect(ticker_.get(), &Timer::timeout, this, [this] {
        rearmTicker();
        emit changed();
    });
    reset();
}

SignInFlow::~SignInFlow() = default;

// Moving attempt_ on keeps a call still in flight from setting its error or step on the fresh
// screen. sending_ and verifying_ are left alone, because that call clears its own flag when it
// ends.
void SignInFlow::reset() {
    ++attempt_;
    step_ = offersSignInMethodChoice(options_.market) ? Step::Choice : Step::PhoneForm;
    usingPhone_ = !offersSignInMethodChoice(options_.market);
    email_.clear();
    areaCode_ = defaultLoginAreaCode(options_.market);
    phoneText_.clear();
    code_.clear();
    rejectedCode_.reset();
    errorText_.clear();
    rearmTicker();
    emit changed();
}

void SignInFlow::setEmail(const QString &email) {
    if (email == email_)
        return;
    email_ = email;
    // The address is part of the deadline key, so another address may have another countdown or
    // none.
    rearmTicker();
    emit changed();
}

bool SignInFlow::emailValid() const {
    return isValidEmail(email_);
}

void SignInFlow::setAreaCode(const QString &areaCode) {
    // Always notify: the field must drop what it showed when the input was cut.
    areaCode_ = digitsOnly(areaCode).left(4);
    // The number already typed is reshaped for the new area: "(415) 555-0123" becomes "4155550123"
    // when the area changes from "1" to "86".
    phoneText_ = phone_.fieldText(areaCode_, phoneText_);
    rearmTicker();
    emit changed();
}

void SignInFlow::setPhoneText(const QString &text) {
    // Always notify: the field must drop what it showed when the input was cut.
    phoneText_ = phone_.fieldText(areaCode_, text);
    rearmTicker();
    emit changed();
}

int SignInFlow::phoneInputLimit() const {
    return phone_.limitsFor(areaCode_).inputLengthLimit;
}

bool SignInFlow::phoneValid() const {
    return phone_.isValidNumber(areaCode_, phoneText_);
}

void SignInFlow::setCode(const QString &code) {
    const QString digits = digitsOnly(code).left(kCodeLength);
    // True for any difference, not just a longer code. Setting the same six digits again therefore
    // doesn't submit them twice.
    const bool grew = digits != code_;
    code_ = digits;
    emit changed();
    // The last digit, typed or pasted, submits; a rejected code waits for an edit.
    if (grew && code_.size() == kCodeLength)
        verifyCode();
}

QString SignInFlow::codeHeader() const {
    return usingPhone_ ? phone_.maskedHeader(areaCode_, phoneText_) : normalizeEmail(email_);
}

std::optional<QString> SignInFlow::target() const {
    if (usingPhone_)
        return phone_.otpTarget(areaCode_, phoneText_);
    if (!emailValid())
        return std::nullopt;
    return normalizeEmail(email_);
}

std::optional<QString> SignInFlow::deadlineKey() const {
    const auto current = target();
    if (!current)
        return std::nullopt;
    return OtpDeadlines::keyFor(options_.apiOrigin, *current);
}

// Also 0 when there is no valid target, which is why canSend checks the target separately.
int SignInFlow::resendSeconds() const {
    const auto key = deadlineKey();
    return key ? deadlines_.remainingSeconds(*key) : 0;
}

bool SignInFlow::canSend() const {
    return target().has_value() && !sending_ && !verifying_ && resendSeconds() == 0;
}

// Compares with the present code, so editing a digit lifts the rejection and typing the rejected
// code again brings it back.
bool SignInFlow::codeRejected() const {
    return rejectedCode_ && *rejectedCode_ == code_;
}

bool SignInFlow::canVerify() const {
    return step_ == Step::Code && code_.size() == kCodeLength && !sending_ && !verifying_ && !codeRejected();
}

void SignInFlow::setStep(Step step) {
    ++attempt_;
    step_ = step;
    errorText_.clear();
    rearmTicker();
    emit changed();
}

void SignInFlow::chooseEmail() {
    // Set before setStep, which rearms the ticker through target(), and target() picks the e-mail
    // or the phone by this flag.
    usingPhone_ = false;
    setStep(Step::EmailForm);
}

void SignInFlow::choosePhone() {
    usingPhone_ = true;
    setStep(Step::PhoneForm);
}

void SignInFlow::back() {
    switch (step_) {
    case Step::Code:
        code_.clear();
        setStep(usingPhone_ ? Step::PhoneForm : Step::EmailForm);
        break;
    case Step::EmailForm:
    case Step::PhoneForm:
        if (offersSignInMethodChoice(options_.market))
            setStep(Step::Choice);
        break;
    case Step::Choice:
        break;
    }
}

void SignInFlow::submit() {
    if (step_ == Step::Code)
        verifyCode();
    else if (step_ != Step::Choice)
        sendCode();
}

void SignInFlow::sendCode() {
    if (step_ == Step::Choice || !canSend())
        return;
    runSend();
}

void SignInFlow::verifyCode() {
    if (!canVerify())
        return;
    runVerify();
}

void SignInFlow::showFailure(std::exception_ptr failure) {
    errorText_ = signInErrorText(failure, locale_);
    emit changed();
}

void SignInFlow::showError(QString text) {
    errorText_ = std::move(text);
    emit changed();
}

// Must run after every change to the target or its deadline. A wait of -1 covers both an invalid
// target and one without a running countdown, and stops the timer.
void SignInFlow::rearmTicker() {
    const auto key = deadlineKey();
    const qint64 wait = key ? deadlines_.msUntilNextChange(*key) : -1;
    if (wait < 0) {
        ticker_->stop();
        return;
    }
    ticker_->start(wait);
}

// Call only after canSend() has held: the key is dereferenced without a check and exists only for
// a valid target. The copies keep the request and its deadline on the same target even if the
// fields are edited during the wait.
QCoro::Task<> SignInFlow::runSend() {
    const QPointer<SignInFlow> self(this);
    const quint64 attempt = attempt_;
    const QString key = *deadlineKey();
    const bool phone = usingPhone_;
    const QString number = digitsOnly(phoneText_);
    const QString area = phone_.normalizedAreaCode(areaCode_);
    const QString address = normalizeEmail(email_);
    sending_ = true;
    errorText_.clear();
    emit changed();

    std::exception_ptr failure;
    try {
        if (phone)
            co_await service_.sendOtp(number, area);
        else
            co_await service_.sendEmailOtp(address);
    } catch (...) {
        failure = std::current_exception();
    }
    // The flow may have been destroyed during the wait; no member may be touched before this
    // check.
    if (!self)
        co_return;
    sending_ = false;
    // The deadline belongs to the target, whatever the screen shows now.
    if (!failure)
        deadlines_.start(key, kOtpResendSeconds);
    else if (const auto seconds = destinationRetrySeconds(failure))
        deadlines_.start(key, *seconds);
    // If the send began at attempt 5 and back() made it 6, neither the error nor the move to the
    // code step is applied, though the deadline above still counts. A resend from the code step
    // keeps the step and the digits typed so far.
    if (attempt == attempt_) {
        if (failure) {
            errorText_ = signInErrorText(failure, locale_);
        } else if (step_ != Step::Code) {
            code_.clear();
            step_ = Step::Code;
            ++attempt_;
        }
    }
    rearmTicker();
    emit changed();
}

// Works on copies like runSend; `otp` is also what gets remembered as rejected, since code_ may
// differ by the time the answer arrives.
QCoro::Task<> SignInFlow::runVerify() {
    const QPointer<SignInFlow> self(this);
    const quint64 attempt = attempt_;
    const QString otp = code_;
    const bool phone = usingPhone_;
    const QString number = digitsOnly(phoneText_);
    const QString area = phone_.normalizedAreaCode(areaCode_);
    const QString address = normalizeEmail(email_);
    verifying_ = true;
    errorText_.clear();
    emit changed();

    std::exception_ptr failure;
    try {
        if (phone)
            co_await service_.verifyOtp(number, otp, area);
        else
            co_await service_.verifyEmailOtp(address, otp);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    verifying_ = false;
    if (!failure) {
        emit changed();
        // The session is installed even if the user stepped back meanwhile.
        emit signedIn();
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiResponseError &error) {
        // Only these two codes block the same digits from being submitted again. After other
        // failures, such as a network error, the unchanged code can be retried.
        if (error.code() == 400 || error.code() == 429)
            rejectedCode_ = otp;
    } catch (...) {
    }
    // The rejected code is remembered even if the user has left the step, but the error text
    // appears only on the step that asked.
    if (attempt == attempt_)
        errorText_ = signInErrorText(failure, locale_);
    emit changed();
}

} // namespace plix::app
