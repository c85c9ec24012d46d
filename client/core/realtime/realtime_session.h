#pragma once

#include "core/realtime/realtime_status.h"

#include <QtCore/QObject>
#include <QtCore/QString>

namespace plix {

// What the realtime line needs from the session controller: the current
// access token (empty when signed out) and word when it changes.
class RealtimeTokenSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString accessToken() const = 0;
    // The service refused the current token: get a fresh one (one request
    // however often this is asked meanwhile); accessTokenChanged follows.
    virtual void requestFreshToken() {}

signals:
    void accessTokenChanged();
};

// Whether the application is active: its main window shown and neither
// minimized nor hidden. Keyboard focus plays no part.
class AppActivitySource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual AppState appState() const = 0;

signals:
    void appStateChanged(plix::AppState state);
};

} // namespace plix
