#pragma once

#include "app/root/asset_reader.h"
#include "core/env/environment_overrides.h"
#include "core/http/network_watch.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace plix {
class Clock;
class KeyValueStore;
class SecretStore;
}

namespace plix::app {

class AlertHost;
class AppLifecycles;
class AppShell;
class AuthStore;
class GroupCountStore;
class InboxView;
class LaunchGuard;
class LocaleStore;
class MainTabs;
class MessagingServices;
class ProfileSetupForm;
class NotificationSettingsView;
class PrivateModeView;
class ProfileStore;
class Router;
class SignInFlow;
class SplitLayout;
class Theme;
class ToastHost;

struct AppRootOptions {
    QString profileDir;            // key-value store and the secrets' fallback file
    AssetReader readAsset;         // the packed client files (locales, fonts)
    EnvironmentOverride addresses; // --api-origin / --ws-url
    Clock *clock = nullptr;        // nullptr: the system clock
    // nullptr: the desktop's secret service, or a private file without one.
    std::shared_ptr<SecretStore> secrets;
    bool googleSignInAvailable = false;
    // Where the network state comes from; tests pass None.
    NetworkWatch::Source networkSource = NetworkWatch::Source::System;
};

// The composition root: builds the core objects once (storage, the HTTP
// client bound to the session controller, the service APIs) and the stores
// the screens see. One per process; QML reaches it through current().
class AppRoot : public QObject {
    Q_OBJECT
    // View-models of single screens, reached as App.profileSetup and so on.
    Q_PROPERTY(QObject *profileSetup READ profileSetupObject CONSTANT)
    Q_PROPERTY(QObject *privateMode READ privateModeObject CONSTANT)
    Q_PROPERTY(QObject *notificationSettings READ notificationSettingsObject CONSTANT)
public:
    explicit AppRoot(AppRootOptions options, QObject *parent = nullptr);
    ~AppRoot() override;

    static AppRoot *current();

    // Runs the start-up sequence once: restore the session and route.
    void start();

    AuthStore &auth() const;
    Router &router() const;
    AppShell &shell() const;
    SignInFlow &signIn() const;
    LocaleStore &locale() const;
    Theme &theme() const;
    ToastHost &toasts() const;
    AlertHost &alerts() const;
    AppLifecycles &lifecycles() const;
    GroupCountStore &groupCount() const;
    SplitLayout &splitLayout() const;
    MainTabs &tabs() const;
    MessagingServices &messaging() const;
    NetworkWatch &network() const;
    InboxView &inbox() const;
    ProfileStore &profile() const;
    LaunchGuard &guard() const;
    ProfileSetupForm &profileSetup() const;
    PrivateModeView &privateModeView() const;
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

private:
    QObject *profileSetupObject() const;
    QObject *privateModeObject() const;
    QObject *notificationSettingsObject() const;
    QCoro::Task<> runConfirmSignOut();

    struct Core;
    std::unique_ptr<Core> core_;
};

} // namespace plix::app
