#pragma once

#include "app/features/session/sign_in_service.h"
#include "core/async/deferred.h"

#include <QtCore/QStringList>

#include <deque>

namespace plix::app::test {

// Records each call ("sendEmailOtp ada@example.com") and answers it with the
// next queued outcome, or leaves it pending until the test settles it.
class FakeSignInService final : public SignInService {
public:
    QStringList calls;
    std::deque<Deferred<>> outcomes; // consumed front first; empty: succeed at once

    Deferred<> pendNext() {
        Deferred<> outcome;
        outcomes.push_back(outcome);
        return outcome;
    }
    void failNext(std::exception_ptr error) { pendNext().reject(std::move(error)); }

    QCoro::Task<> sendOtp(QString phoneNumber, QString areaCode) override {
        return answer(QStringLiteral("sendOtp +%1 %2").arg(areaCode, phoneNumber));
    }
    QCoro::Task<> verifyOtp(QString phoneNumber, QString otp, QString areaCode) override {
        return answer(QStringLiteral("verifyOtp +%1 %2 %3").arg(areaCode, phoneNumber, otp));
    }
    QCoro::Task<> sendEmailOtp(QString email) override { return answer(QStringLiteral("sendEmailOtp ") + email); }
    QCoro::Task<> verifyEmailOtp(QString email, QString otp) override {
        return answer(QStringLiteral("verifyEmailOtp %1 %2").arg(email, otp));
    }
    QCoro::Task<> googleLogin(QString idToken) override { return answer(QStringLiteral("googleLogin ") + idToken); }

private:
    QCoro::Task<> answer(QString call) {
        calls << call;
        if (outcomes.empty())
            co_return;
        Deferred<> outcome = outcomes.front();
        outcomes.pop_front();
        co_await outcome;
    }
};

} // namespace plix::app::test
