#pragma once

#include "core/env/market.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace plix::app {

class BrowserSignInHost;
class LocaleStore;
class SignInFlow;
class SignInService;

// "Continue with Google" on the sign-in screen: offered while the shell says
// its browser sign-in is configured, one attempt at a time, cancelled when
// the screen goes. The ID token goes to the service; failures show in the
// sign-in flow's error line.
class GoogleSignIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool unavailable READ unavailable NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)

public:
    // `host` may be null (no shell): the button is never offered.
    GoogleSignIn(BrowserSignInHost *host, SignInService &service, SignInFlow &flow, const LocaleStore &locale,
                 Market market, QObject *parent = nullptr);

    bool available() const { return known_ && available_; }
    // Known not to be offered: the screen shows the note instead.
    bool unavailable() const { return known_ && !available_; }
    bool running() const { return running_; }

    // The sign-in screen was built: ask the shell again.
    Q_INVOKABLE void screenShown();
    // The sign-in screen went: a running flow is cancelled, its token dropped.
    Q_INVOKABLE void screenLeft();
    Q_INVOKABLE void start();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void signedIn();

private:
    QCoro::Task<> askStatus(quint64 screen);
    QCoro::Task<> runLogin(quint64 screen);
    void showFailureCode(const QString &code);
    bool onScreen(quint64 screen) const { return shown_ && screen == screen_; }

    BrowserSignInHost *host_;
    SignInService &service_;
    SignInFlow &flow_;
    const LocaleStore &locale_;
    Market market_;
    bool known_ = false;
    bool available_ = false;
    bool running_ = false;
    bool shown_ = false;
    quint64 screen_ = 0; // moves on with every showing of the screen
};

} // namespace plix::app
