#pragma once

#include "core/env/market.h"

#include <QtCore/QObject>

#include <memory>

namespace plix {
class Clock;
class DisplayLocaleStore;
class HttpClient;
class KeyValueStore;
class LaunchStore;
class PrivateModeController;
class RealtimeManager;
}

namespace plix::app {

class AuthStore;
class LocaleStore;
class WindowActivity;

struct AppLifecyclesDeps {
    HttpClient *http = nullptr;
    KeyValueStore *storage = nullptr;
    Clock *clock = nullptr;
    AuthStore *auth = nullptr;
    LocaleStore *locale = nullptr;
    // The line the messaging services connect on sign-in and close on sign-out.
    RealtimeManager *realtime = nullptr;
    Market market = Market::Overseas;
};

// The process-wide lifecycles the root layout starts once, each following
// the authentication status and the user itself: the launch configuration
// and display language, then private mode. (The realtime line, the island
// list and the pins follow the session in the messaging services.) Built
// before the first page, mounted by mount().
class AppLifecycles final : public QObject {
    Q_OBJECT
public:
    // Every collaborator must outlive this object.
    explicit AppLifecycles(AppLifecyclesDeps deps, QObject *parent = nullptr);
    ~AppLifecycles() override;

    // Starts them in order, once; before it nothing runs.
    void mount();

    WindowActivity &activity() const;
    DisplayLocaleStore &displayLocale() const;
    LaunchStore &launch() const;
    PrivateModeController &privateMode() const;

private:
    void followAuth();

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace plix::app
