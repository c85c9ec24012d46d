#pragma once

#include "app/root/feature.h"
#include "core/env/debug_access.h"
#include "core/launch/display_locale_store.h"
#include "core/launch/launch_api.h"
#include "core/launch/launch_store.h"

#include <QtCore/QObject>

namespace plix::app {

class AuthStore;
struct AppServices;

// The launch configuration and the display language, following the signed-in
// user: the first thing started, since the language and the gates come from it.
class LaunchFeature final : public QObject, public Feature {
    Q_OBJECT
public:
    LaunchFeature(AppServices &services, AuthStore &auth);

    void mount() override;

    DisplayLocaleStore &displayLocale() { return displayLocale_; }
    LaunchStore &launch() { return launch_; }

private:
    void followAuth();

    AppServices &services_;
    AuthStore &auth_;
    DebugAccessStore debugAccess_;
    LaunchApi launchApi_;
    DisplayLocaleStore displayLocale_;
    LaunchStore launch_;
    bool mounted_ = false;
};

} // namespace plix::app
