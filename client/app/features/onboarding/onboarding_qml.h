/*
 * Lets QML use the set-up form and the profile store that the onboarding feature already owns:
 * each create function looks the feature up and passes on its member instead of building an
 * object, so the engine arguments stay unused.
 */
#pragma once

// What QML sees of onboarding: singletons ProfileSetup and Profile of Plix.App.

#include "app/features/onboarding/onboarding_feature.h"
#include "app/root/qml_types.h"

namespace plix::app::qml {

struct ProfileSetupForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::ProfileSetupForm)
    QML_NAMED_ELEMENT(ProfileSetup)
    QML_SINGLETON
public:
    static plix::app::ProfileSetupForm *create(QQmlEngine *, QJSEngine *) {
        return existing(feature<OnboardingFeature>().profileSetup());
    }
};

struct ProfileForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::ProfileStore)
    QML_NAMED_ELEMENT(Profile)
    QML_SINGLETON
public:
    static plix::app::ProfileStore *create(QQmlEngine *, QJSEngine *) {
        return existing(feature<OnboardingFeature>().profile());
    }
};

} // namespace plix::app::qml
