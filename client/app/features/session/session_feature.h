#pragma once

#include "app/features/session/auth_store.h"
#include "app/features/session/otp_deadlines.h"
#include "app/features/session/sign_in_flow.h"
#include "app/root/feature.h"

namespace plix::app {

struct AppServices;

// Signing in and out: the auth store over the session controller, and the
// sign-in screens' flow.
class SessionFeature final : public Feature {
public:
    struct Options {
        bool googleSignInAvailable = false;
    };
    SessionFeature(AppServices &services, Options options);

    AuthStore &auth() { return auth_; }
    SignInFlow &signIn() { return signIn_; }

private:
    OtpDeadlines deadlines_;
    AuthStore auth_;
    SignInFlow signIn_;
};

} // namespace plix::app
