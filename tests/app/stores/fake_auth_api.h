/*
 * Stands in for the server behind AuthApi: it makes up tokens and login answers from a user name,
 * with no network. A sign-in puts the user into both the access and the refresh token, and a
 * refresh reads the user back from the latter, so no table of users is needed. Tests steer it
 * through public fields and read its counters.
 */
#pragma once

#include "core/env/api_response.h"
#include "core/async/deferred.h"
#include "core/session/auth_api.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <deque>

namespace plix::app::test {

// A token whose payload names `userNo`.
inline QString tokenFor(const QString &userNo, int serial = 1) {
    const QByteArray payload =
        QJsonDocument(QJsonObject{{QStringLiteral("sub"), userNo}, {QStringLiteral("n"), serial}})
            .toJson(QJsonDocument::Compact);
    const auto encode = [](const QByteArray &bytes) {
        // Token parts use the URL-safe alphabet without padding, as a JWT does.
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    // The third part is a constant and is not computed from the other two, so these tokens suit
    // only code that reads the payload without checking a signature.
    return QString::fromLatin1(encode(R"({"alg":"HS256"})") + '.' + encode(payload) + ".c2ln");
}

// `serial` changes the access token only. The "refresh-" prefix is a contract with refresh(),
// which cuts off its eight characters: "refresh-u1" gives back "u1".
inline LoginResponse loginFor(const QString &userNo, int serial = 1) {
    return {.status = QStringLiteral("LOGIN_COMPLETED"),
            .newUser = std::nullopt,
            .onboardingDecision = std::nullopt,
            .accessToken = tokenFor(userNo, serial),
            .refreshToken = QStringLiteral("refresh-") + userNo,
            .spaces = QList<QJsonObject>{}};
}

// Answers sign-ins with the user named by the code ("user:<n>"), refreshes
// with the next queued outcome, and counts logouts.
class FakeAuthApi final : public AuthApi {
public:
    // An outcome may throw instead of returning; the exception then reaches whoever awaits
    // refresh().
    std::deque<std::function<LoginResponse()>> refreshes; // empty: same user, new token
    int logouts = 0;
    int refreshCalls = 0;
    int listSpacesCalls = 0;
    // Set: the island list answers when the test settles it.
    std::optional<Deferred<QList<QJsonObject>>> spacesAnswer;

    QCoro::Task<> sendOtp(PhoneOtpRequest) override { co_return; }
    QCoro::Task<LoginResponse> verifyOtp(PhoneVerifyRequest request, HttpHeaders) override {
        co_return loginFor(request.phoneNumber);
    }
    QCoro::Task<> sendEmailOtp(EmailOtpRequest) override { co_return; }
    // The address becomes the user number and the code is ignored, so a test picks its user by the
    // address it passes.
    QCoro::Task<LoginResponse> verifyEmailOtp(EmailVerifyRequest request, HttpHeaders) override {
        co_return loginFor(request.email);
    }
    QCoro::Task<LoginResponse> appleLogin(AppleLoginRequest, HttpHeaders) override { co_return refuse(); }
    QCoro::Task<LoginResponse> googleLogin(GoogleLoginRequest, HttpHeaders) override { co_return refuse(); }
    QCoro::Task<LoginResponse> oneClickLogin(OneClickLoginRequest, HttpHeaders, AbortSignal) override {
        co_return refuse();
    }
    QCoro::Task<LoginResponse> refresh(QString refreshToken) override {
        ++refreshCalls;
        if (refreshes.empty())
            co_return loginFor(refreshToken.mid(8), 2);
        auto next = std::move(refreshes.front());
        // Removed before it runs, so an outcome that throws is used up too and the next refresh
        // gets the one after it.
        refreshes.pop_front();
        co_return next();
    }
    QCoro::Task<QList<QJsonObject>> listSpaces() override {
        ++listSpacesCalls;
        if (!spacesAnswer)
            co_return QList<QJsonObject>{};
        // The coroutine keeps its own copy while suspended, so a test can put another Deferred in
        // spacesAnswer without disturbing a call that is already waiting.
        const Deferred<QList<QJsonObject>> answer = *spacesAnswer;
        co_return co_await answer;
    }
    QCoro::Task<> deactivate() override { co_return; }
    QCoro::Task<> logout(QString, std::optional<QString>) override {
        ++logouts;
        co_return;
    }

private:
    // Declared to return a LoginResponse only so that co_return accepts it. It throws inside the
    // coroutine, so the caller sees the error on awaiting.
    static LoginResponse refuse() { throw ApiResponseError(400, QStringLiteral("unsupported"), {}, 400); }
};

} // namespace plix::app::test
