#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace plix::app {

// What the sign-in screens ask of the account: the one-time code calls and
// the browser sign-in's ID token. A verify or a Google sign-in that returns
// has installed the new session. Failures throw
// plix::Error (ApiResponseError for the service's refusals).
class SignInService {
public:
    virtual ~SignInService() = default;

    virtual QCoro::Task<> sendOtp(QString phoneNumber, QString areaCode) = 0;
    virtual QCoro::Task<> verifyOtp(QString phoneNumber, QString otp, QString areaCode) = 0;
    virtual QCoro::Task<> sendEmailOtp(QString email) = 0;
    virtual QCoro::Task<> verifyEmailOtp(QString email, QString otp) = 0;
    virtual QCoro::Task<> googleLogin(QString idToken) = 0;
};

} // namespace plix::app
