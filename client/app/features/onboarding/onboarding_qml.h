#pragma once

// What QML sees of onboarding: singleton ProfileSetup of Plix.App.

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

} // namespace plix::app::qml
