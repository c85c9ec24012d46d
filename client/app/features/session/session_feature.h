#pragma once

#include "app/features/session/auth_store.h"
#include "app/features/session/google_sign_in.h"
#include "app/features/session/otp_deadlines.h"
#include "app/features/session/sign_in_flow.h"
#include "app/root/feature.h"

namespace plix::app {

struct AppServices;

class BrowserSignInHost;

// Signing in and out: the auth store over the session controller, and the
// sign-in screens' flows.
class SessionFeature final : public Feature {
public:
    struct Options {
        BrowserSignInHost *browserSignIn = nullptr; // the shell's; null: no Google sign-in
    };
    SessionFeature(AppServices &services, Options options);

    AuthStore &auth() { return auth_; }
    SignInFlow &signIn() { return signIn_; }
    GoogleSignIn &google() { return google_; }

private:
    OtpDeadlines deadlines_;
    AuthStore auth_;
    SignInFlow signIn_;
    GoogleSignIn google_;
};

} // namespace plix::app
