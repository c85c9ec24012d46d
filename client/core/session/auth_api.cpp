/*
 * Turns each sign-in, token and account call into one HTTP request and reads its answer. The
 * methods of AuthApiImpl build the options and start the request, then pass the running call to
 * loginResult, spacesResult or noResult, which await it and parse or drop the data. Calls that
 * bring back a login response take their options from signInOptions, directly or through
 * signInBody, so all of them are marked sensitive. Nothing is kept between calls, and failures
 * reach the caller as exceptions.
 */
#include "core/session/auth_api.h"

#include "core/http/http_client.h"
#include "core/schema/parse.h"
#include "core/session/space_cards.h"

#include <QtCore/QJsonArray>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The task is a by-value parameter so that this coroutine's frame owns it until it finishes; the
// method that started it has usually returned by then.
QCoro::Task<LoginResponse> loginResult(QCoro::Task<QJsonValue> call) {
    const QJsonValue data = co_await std::move(call);
    co_return schema::parse(data, readLoginResponse, "data");
}

// Waits for the answer and drops its value; a failed call still throws to whoever awaits this.
QCoro::Task<> noResult(QCoro::Task<QJsonValue> call) {
    co_await std::move(call);
}

QCoro::Task<QList<QJsonObject>> spacesResult(QCoro::Task<QJsonValue> call) {
    const QJsonValue data = co_await std::move(call);
    // Tested before the parse, so readSpaceCards is not given a null. An undefined value is not
    // null in Qt and goes on to the parse.
    if (data.isNull())
        co_return QList<QJsonObject>();
    co_return schema::parse(data, readSpaceCards, "data");
}

// Sign-in answers carry tokens: no response observer may see them.
RequestOptions signInOptions(QueryParams query, HttpHeaders headers) {
    RequestOptions options;
    options.query = std::move(query);
    options.headers = std::move(headers);
    options.sensitiveResponse = true;
    return options;
}

// For credentials that travel in the JSON body; the query stays empty.
RequestOptions signInBody(QJsonObject body, HttpHeaders headers) {
    RequestOptions options = signInOptions({}, std::move(headers));
    options.body = std::move(body);
    return options;
}

// The methods are plain functions, not coroutines: the options are complete before the request
// starts, and the request argument is not needed once they return.
class AuthApiImpl final : public AuthApi {
public:
    explicit AuthApiImpl(HttpClient &http) : http_(http) {}

    QCoro::Task<> sendOtp(PhoneOtpRequest request) override {
        RequestOptions options;
        options.query = {{u"phoneNumber"_s, request.phoneNumber}, {u"areaCode"_s, request.areaCode}};
        return noResult(http_.post(u"/api/auth/send-otp"_s, std::move(options)));
    }

    QCoro::Task<LoginResponse> verifyOtp(PhoneVerifyRequest request, HttpHeaders headers) override {
        return loginResult(http_.post(u"/api/auth/verify-otp"_s,
                                      signInOptions({{u"phoneNumber"_s, request.phoneNumber},
                                                     {u"otp"_s, request.otp},
                                                     {u"areaCode"_s, request.areaCode}},
                                                    std::move(headers))));
    }

    QCoro::Task<> sendEmailOtp(EmailOtpRequest request) override {
        RequestOptions options;
        options.query = {{u"email"_s, request.email}};
        return noResult(http_.post(u"/api/auth/send-email-otp"_s, std::move(options)));
    }

    QCoro::Task<LoginResponse> verifyEmailOtp(EmailVerifyRequest request, HttpHeaders headers) override {
        return loginResult(http_.post(
            u"/api/auth/verify-email-otp"_s,
            signInOptions({{u"email"_s, request.email}, {u"otp"_s, request.otp}}, std::move(headers))));
    }

    QCoro::Task<LoginResponse> appleLogin(AppleLoginRequest request, HttpHeaders headers) override {
        // A missing name is sent as an explicit JSON null, so the fullName key is in the body
        // either way.
        const QJsonValue fullName = request.fullName ? QJsonValue(*request.fullName) : QJsonValue();
        return loginResult(http_.post(u"/api/auth/apple-login"_s,
                                      signInBody({{u"identityToken"_s, request.identityToken},
                                                  {u"authorizationCode"_s, request.authorizationCode},
                                                  {u"fullName"_s, fullName}},
                                                 std::move(headers))));
    }

    QCoro::Task<LoginResponse> googleLogin(GoogleLoginRequest request, HttpHeaders headers) override {
        return loginResult(http_.post(u"/api/auth/google-login"_s,
                                      signInBody({{u"idToken"_s, request.idToken}}, std::move(headers))));
    }

    QCoro::Task<LoginResponse> oneClickLogin(OneClickLoginRequest request, HttpHeaders headers,
                                             AbortSignal signal) override {
        // The one sign-in call that a caller can cancel: the signal is added once signInOptions
        // has built the rest.
        RequestOptions options = signInOptions({{u"accessToken"_s, request.accessToken}}, std::move(headers));
        options.signal = std::move(signal);
        return loginResult(http_.post(u"/api/auth/one-click-login"_s, std::move(options)));
    }

    QCoro::Task<LoginResponse> refresh(QString refreshToken) override {
        RequestOptions options = signInBody({{u"refreshToken"_s, refreshToken}}, {});
        options.skipAuthRefresh = true;
        return loginResult(http_.post(u"/api/auth/refresh-access-token"_s, std::move(options)));
    }

    // The island list's own request, so the session shares its load.
    QCoro::Task<QList<QJsonObject>> listSpaces() override {
        RequestOptions options;
        options.query = {{u"avatarScope"_s, u"global"_s}};
        options.shareLatest = true;
        return spacesResult(http_.get(u"/api/spaces"_s, std::move(options)));
    }

    QCoro::Task<> deactivate() override { return noResult(http_.post(u"/api/me/deactivate"_s)); }

    QCoro::Task<> logout(QString accessToken, std::optional<QString> refreshToken) override {
        RequestOptions options;
        // Without a refresh token the request has no body, and the Authorization header alone
        // names the session.
        if (refreshToken)
            options.body = QJsonObject{{u"refreshToken"_s, *refreshToken}};
        // A 401 here must not start a refresh, which would fetch new tokens for a session that is
        // being ended.
        options.skipAuthRefresh = true;
        options.outlivesScope = true; // its answer comes after the sign-out
        // AuthController replaces its session right after starting this call, so the token has to
        // come from the argument.
        options.headers.set("Authorization", "Bearer " + accessToken.toUtf8());
        return noResult(http_.post(u"/api/auth/logout"_s, std::move(options)));
    }

private:
    HttpClient &http_;
};

} // namespace

std::unique_ptr<AuthApi> createAuthApi(HttpClient &http) {
    return std::make_unique<AuthApiImpl>(http);
}

} // namespace plix
