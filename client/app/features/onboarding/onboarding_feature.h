#pragma once

#include "app/features/onboarding/launch_guard.h"
#include "app/features/onboarding/profile_setup_form.h"
#include "app/features/onboarding/profile_store.h"
#include "app/root/feature.h"

namespace plix::app {

class AuthStore;
class FrameFeature;
struct AppServices;

// Where a user must be after signing in or following a link: the launch
// guard with its pending intents, the own profile and its set-up screen.
class OnboardingFeature final : public Feature {
public:
    OnboardingFeature(AppServices &services, AuthStore &auth, FrameFeature &frame);

    // Hydrates the pending intents; the guard decides nothing before.
    void mount() override;

    ProfileStore &profile() { return profile_; }
    LaunchGuard &guard() { return guard_; }
    ProfileSetupForm &profileSetup() { return profileSetup_; }

private:
    ProfileStore profile_;
    LaunchGuard guard_;
    ProfileSetupForm profileSetup_;
};

} // namespace plix::app
