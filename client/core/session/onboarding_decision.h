#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <optional>

namespace plix {

// The onboarding experiment's verdict that a sign-in may carry.
struct OnboardingDecision {
    QString decisionId; // a UUID
    std::optional<QString> experimentId;
    bool eligible = false;
    std::optional<QString> variant; // "A" or "B"
    QString reason;
    QString decidedAt; // ISO date-time with a zone offset or "Z"
    std::optional<QJsonObject> material;
    bool completed = false;
    bool suppressed = false;

    bool operator==(const OnboardingDecision &) const = default;
};

// onboardingDecisionSchema; throws ValidationError.
OnboardingDecision readOnboardingDecision(const QJsonValue &value);
QJsonObject toJson(const OnboardingDecision &decision);

} // namespace plix
