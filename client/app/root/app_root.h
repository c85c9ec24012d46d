#pragma once

#include "app/root/asset_reader.h"
#include "app/root/feature.h"
#include "core/env/environment_overrides.h"
#include "core/http/network_watch.h"
#include "core/env/market.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace plix {
class Clock;
class UrlLauncher;
class RealtimeManager;
class SecretStore;
}

namespace plix::app {

class AlertHost;
class BrowserSignInHost;
class AppShell;
class LocaleStore;
class Router;
class Theme;
class ToastHost;
class WindowActivity;

struct AppRootOptions {
    QString profileDir;            // key-value store and the secrets' fallback file
    AssetReader readAsset;         // the packed client files (locales, fonts)
    EnvironmentOverride addresses; // --api-origin / --ws-url
    Clock *clock = nullptr;        // nullptr: the system clock
    // nullptr: the desktop's secret service, or a private file without one.
    std::shared_ptr<SecretStore> secrets;
    // Every market rule follows it; the shell passes the build's.
    Market market = defaultMarket();
    // Where the network state comes from; tests pass None.
    NetworkWatch::Source networkSource = NetworkWatch::Source::System;
    // The shell's sign-in through the system browser; null: not offered.
    BrowserSignInHost *browserSignIn = nullptr;
    // The shell's way to the system's web handler; null: links open nowhere.
    UrlLauncher *urlLauncher = nullptr;
};

// The composition root: builds the core objects once (storage, the HTTP
// client bound to the session controller, the realtime line), the objects
// every screen shares (texts, theme, navigation, overlays), then the features
// in order; destroys them in reverse. One per process; QML reaches it through
// current().
class AppRoot : public QObject {
    Q_OBJECT
public:
    explicit AppRoot(AppRootOptions options, QObject *parent = nullptr);
    ~AppRoot() override;

    static AppRoot *current();

    // Runs the start-up sequence once: mount the features, restore the
    // session and route.
    void start();

    template<std::derived_from<Feature> F>
    F &feature() const {
        return features().get<F>();
    }
    const FeatureSet &features() const;

    Router &router() const;
    AppShell &shell() const;
    LocaleStore &locale() const;
    Theme &theme() const;
    ToastHost &toasts() const;
    AlertHost &alerts() const;
    WindowActivity &activity() const;
    RealtimeManager &realtime() const;
    NetworkWatch &network() const;
    // The legal pages: the service's origin, then "/legal/terms" or "/legal/privacy".
    Q_INVOKABLE QString termsUrl() const;
    Q_INVOKABLE QString privacyUrl() const;

    // A "plix:" link from outside; the guard validates it before use.
    void openDeepLink(const QString &link);

    // The shell's word on the main window: shown and not minimized is active
    // (focus plays no part). The realtime line, the launch settings, the pins
    // and private mode follow it.
    void setWindowActive(bool active);

    // Asks, then signs out; a failure shows a toast.
    Q_INVOKABLE void confirmSignOut();

signals:
    // A large piece of work ended (the island list arrived, a large value
    // was read or written): what it freed can go back to the system once
    // things settle.
    void heavyWorkEnded();

private:
    QCoro::Task<> runConfirmSignOut();

    struct Core;
    std::unique_ptr<Core> core_;
};

} // namespace plix::app
