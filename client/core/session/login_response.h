#pragma once

#include "core/session/onboarding_decision.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace plix {

// The data of every sign-in call and of the token refresh.
struct LoginResponse {
    QString status; // only "LOGIN_COMPLETED" makes a session
    std::optional<bool> newUser;
    std::optional<OnboardingDecision> onboardingDecision; // dropped when it does not read
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QList<QJsonObject>> spaces;
};

// authLoginResponseSchema; throws ValidationError. A null token reads as absent.
LoginResponse readLoginResponse(const QJsonValue &value);

} // namespace plix
