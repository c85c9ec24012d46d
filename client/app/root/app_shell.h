#pragma once

#include "app/features/session/auth_store.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>

namespace plix::app {

class Router;

enum class ConsentStatus { Granted, Required };

// What the window shows while the client is not ready.
class AppShell : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(bool startupFailed READ startupFailed NOTIFY changed)

public:
    enum class Phase { Consent, Loading, Ready };
    Q_ENUM(Phase)

    static Phase resolvePhase(ConsentStatus consent, bool fontsLoaded, AuthStore::Status auth);

    // Registers the screens' faces; true when all of them loaded.
    using FontLoader = std::function<bool()>;

    // The store and router must outlive the shell.
    AppShell(AuthStore &auth, Router &router, FontLoader loadFonts, QObject *parent = nullptr);

    Phase phase() const;
    bool startupFailed() const { return startupFailed_; }

    // Restores the session, registers the faces, then routes: "/" when
    // signed in, "/login" when not. A later sign-out (or an unrecoverable
    // 401) routes to "/login".
    void start();
    // After a failed start: try again.
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    QCoro::Task<> runStart();
    void loadFontsOnce();
    void routeForStatus();

    AuthStore &auth_;
    Router &router_;
    FontLoader loadFonts_;
    bool fontsTried_ = false;
    bool fontsLoaded_ = false;
    // The desktop has no consent step.
    ConsentStatus consent_ = ConsentStatus::Granted;
    bool starting_ = false;
    bool startupFailed_ = false;
    AuthStore::Status routedFor_ = AuthStore::Status::Loading;
};

} // namespace plix::app
