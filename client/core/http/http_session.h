#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <functional>

namespace plix {

// What the HTTP client needs from the session controller.
class HttpSession {
public:
    virtual ~HttpSession() = default;

    // Both empty when signed out.
    virtual QString accessToken() const = 0;
    virtual QString userNo() const = 0;
    // Refreshes the tokens; concurrent callers share one refresh. Failures
    // throw; the session may then be signed out.
    virtual QCoro::Task<> refreshSession() = 0;
};

// Filled by the authentication store: sign out unless already signed out.
struct AuthErrorHandler {
    std::function<void()> onUnauthorized;
};

// Receives named analytics events. The desktop build has no sink, so its
// events are handed to NullAnalyticsSink and dropped.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void track(const QString &event, const QJsonObject &properties) = 0;
};

class NullAnalyticsSink final : public AnalyticsSink {
public:
    void track(const QString &, const QJsonObject &) override {}
};

} // namespace plix
