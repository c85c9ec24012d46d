#pragma once

#include "core/errors/error.h"
#include "core/session/auth_session.h"

#include <QCoro/QCoroTask>

namespace plix {
class AuthController;
}

namespace plix::cli {

// No session in the profile, or the service ended it (exit status 1).
class NotSignedInError : public Error {
public:
    explicit NotSignedInError(QString message);
};

// The session stored in the profile, checked with the service: the island
// list is fetched again, which refreshes an expired access token once.
// Throws NotSignedInError, or the failure of the call.
QCoro::Task<AuthSession> checkedSession(AuthController &auth);

} // namespace plix::cli
