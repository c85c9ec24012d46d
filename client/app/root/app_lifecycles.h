#pragma once

#include <QtCore/QObject>

#include <memory>

namespace plix {
class AppActivity;
class Clock;
class DisplayLocaleStore;
class HttpClient;
class KeyValueStore;
class LaunchStore;
class NetworkWatch;
class PrivateModeController;
class RealtimeManager;
}

namespace plix::app {

class AuthStore;
class LocaleStore;

struct AppLifecyclesDeps {
    HttpClient *http = nullptr;
    KeyValueStore *storage = nullptr;
    Clock *clock = nullptr;
    AuthStore *auth = nullptr;
    LocaleStore *locale = nullptr;
    // The line the messaging services connect on sign-in and close on sign-out.
    RealtimeManager *realtime = nullptr;
    // The window shown and not minimized: the launch settings and private
    // mode refresh when it becomes active.
    AppActivity *activity = nullptr;
    NetworkWatch *network = nullptr; // private mode syncs when it comes back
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

    DisplayLocaleStore &displayLocale() const;
    LaunchStore &launch() const;
    PrivateModeController &privateMode() const;

private:
    void followAuth();

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace plix::app
