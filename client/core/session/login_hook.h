#pragma once

#include "core/http/http_headers.h"
#include "core/session/auth_session.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <optional>

namespace plix {

enum class LoginMethod { Phone, Email, Apple, Google, OneClick };

// "phone", "email", "apple", "google" or "one-click".
QString loginMethodName(LoginMethod method);

// What a login hook wants from one sign-in attempt. Every part is optional.
struct LoginAttemptHooks {
    HttpHeaders headers; // extra headers for the sign-in request
    std::function<QCoro::Task<>(AuthSession)> completed;
    std::function<void(std::exception_ptr)> failed; // may not throw
    std::function<void()> settled;                  // runs last, on every path
};

// Observes sign-ins for features that need to know (none in the desktop build).
class LoginHook {
public:
    virtual ~LoginHook() = default;
    // `identityKey`: for "phone" the JSON text of [area code, number]; for
    // "email" the normalised address; otherwise the provider's token.
    virtual QCoro::Task<std::optional<LoginAttemptHooks>> beforeLogin(LoginMethod method, QString identityKey) = 0;
    // After every change of the session.
    virtual void sessionChanged() = 0;
};

// Extra headers for sign-in requests; its failures are ignored.
using LoginHeaderSource = std::function<QCoro::Task<HttpHeaders>()>;

} // namespace plix
