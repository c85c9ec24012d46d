#pragma once

#include "app/features/privacy/private_mode_view.h"
#include "app/root/feature.h"
#include "core/env/market.h"
#include "core/privacy/private_mode_api.h"
#include "core/privacy/private_mode_controller.h"
#include "core/privacy/private_mode_sync.h"

#include <QtCore/QObject>

#include <memory>

namespace plix {
class NetworkWatch;
}

namespace plix::app {

class AuthStore;
class LocaleStore;
struct AppServices;

// Private mode: the account's settings kept in sync per signed-in user, and
// the settings screen's view.
class PrivacyFeature final : public QObject, public Feature {
    Q_OBJECT
public:
    PrivacyFeature(AppServices &services, AuthStore &auth);

    void mount() override;

    PrivateModeController &controller() { return controller_; }
    // The settings screen's view-model, owned by `screen`.
    Q_INVOKABLE plix::app::PrivateModeView *openScreen(QObject *screen);

private:
    void followAuth();

    AuthStore &auth_;
    std::unique_ptr<PrivateModeApi> api_;
    PrivateModeController controller_;
    PrivateModeSync sync_;
    const LocaleStore &locale_;
    Market market_;
    NetworkWatch &network_;
    QString followedUser_;
    bool mounted_ = false;
};

} // namespace plix::app
