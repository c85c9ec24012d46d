#pragma once

#include "core/env/market.h"

#include <QtCore/QtGlobal>

QT_BEGIN_NAMESPACE
class QThreadPool;
QT_END_NAMESPACE

namespace plix {
class Clock;
class KeyValueStore;
class NetworkWatch;
class RealtimeManager;
class SessionHttpStack;
}

namespace plix::app {

class AlertHost;
class LocaleStore;
class Router;
class Theme;
class ToastHost;
class WindowActivity;

// What every feature may use: built by the composition root before the first
// feature and destroyed after the last.
struct AppServices {
    Market market; // every market rule follows it
    Clock &clock;
    KeyValueStore &storage;
    SessionHttpStack &session; // the signed-in HTTP client, auth API and controller
    QThreadPool *workPool;     // large answers are read in parts on it
    WindowActivity &activity;  // the main window shown and not minimized
    NetworkWatch &network;     // the system's word on the network
    RealtimeManager &realtime; // the one realtime line
    LocaleStore &locale;
    Theme &theme;
    Router &router;
    ToastHost &toasts;
    AlertHost &alerts;
};

} // namespace plix::app
