#pragma once

#include "core/errors/error.h"
#include "core/session/login_response.h"
#include "core/session/onboarding_decision.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace plix {

// The signed-in state, handed out whole.
struct AuthSession {
    QString userNo; // the access token's `sub`
    QString accessToken;
    std::optional<QString> refreshToken;
    QList<QJsonObject> spaces; // island cards in the service's order
    std::optional<OnboardingDecision> onboardingDecision;
    std::optional<bool> newUser;

    bool operator==(const AuthSession &) const = default;
};

// A login response that cannot become a session.
class AuthSessionError : public Error {
public:
    explicit AuthSessionError(QString message);
};

// The unverified `sub` claim of a three-part token, or nullopt when the token
// has another shape or the claim is not a non-empty string.
std::optional<QString> decodeUserNo(const QString &token);
// The unverified `exp` claim (seconds) in milliseconds, or nullopt.
std::optional<qint64> decodeExpiryMs(const QString &token);

// Throws AuthSessionError unless the response completed the sign-in with a
// token that names its user.
AuthSession toAuthSession(const LoginResponse &response);

} // namespace plix
