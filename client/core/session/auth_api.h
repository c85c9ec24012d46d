#pragma once

#include "core/async/abort_signal.h"
#include "core/http/http_headers.h"
#include "core/session/login_response.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace plix {

class HttpClient;

struct PhoneOtpRequest {
    QString phoneNumber;
    QString areaCode;
};

struct PhoneVerifyRequest {
    QString phoneNumber;
    QString otp;
    QString areaCode;
};

struct EmailOtpRequest {
    QString email;
};

struct EmailVerifyRequest {
    QString email;
    QString otp;
};

struct AppleLoginRequest {
    QString identityToken;
    QString authorizationCode;
    std::optional<QString> fullName;
};

struct GoogleLoginRequest {
    QString idToken;
};

struct OneClickLoginRequest {
    QString accessToken; // the carrier's token
};

// The sign-in and token endpoints. Sign-in calls take extra headers; answers
// that carry tokens are kept from the HTTP client's response observers.
class AuthApi {
public:
    virtual ~AuthApi() = default;

    virtual QCoro::Task<> sendOtp(PhoneOtpRequest request) = 0;
    virtual QCoro::Task<LoginResponse> verifyOtp(PhoneVerifyRequest request, HttpHeaders headers) = 0;
    virtual QCoro::Task<> sendEmailOtp(EmailOtpRequest request) = 0;
    virtual QCoro::Task<LoginResponse> verifyEmailOtp(EmailVerifyRequest request, HttpHeaders headers) = 0;
    virtual QCoro::Task<LoginResponse> appleLogin(AppleLoginRequest request, HttpHeaders headers) = 0;
    virtual QCoro::Task<LoginResponse> googleLogin(GoogleLoginRequest request, HttpHeaders headers) = 0;
    virtual QCoro::Task<LoginResponse> oneClickLogin(OneClickLoginRequest request, HttpHeaders headers,
                                                     AbortSignal signal) = 0;
    // Never triggers the 401 refresh: it is the refresh.
    virtual QCoro::Task<LoginResponse> refresh(QString refreshToken) = 0;
    // Validated island cards; a null answer is an empty list.
    virtual QCoro::Task<QList<QJsonObject>> listSpaces() = 0;
    virtual QCoro::Task<> deactivate() = 0;
    // Revokes the session of these tokens, named here so that the request
    // never picks up whatever token is current when it is sent. The refresh
    // token goes along: the service takes it when the access token expired.
    virtual QCoro::Task<> logout(QString accessToken, std::optional<QString> refreshToken) = 0;
};

// `http` must outlive the API and its calls.
std::unique_ptr<AuthApi> createAuthApi(HttpClient &http);

} // namespace plix
