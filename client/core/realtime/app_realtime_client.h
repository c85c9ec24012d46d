#pragma once

#include "core/realtime/realtime_client.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>

namespace plix {

class Clock;
class RealtimeTokenSource;

// What the composition root knows when it builds connection objects.
struct AppRealtimeEnvironment {
    Clock *clock = nullptr;
    QPointer<RealtimeTokenSource> tokens;
    // The realtime endpoint; appRealtimeUrl() when not set.
    std::function<QUrl()> wsUrl;
    // QWebSocket when not set.
    RealtimeSocketFactory socketFactory;
    bool inDesktopShell = true;
};

// The environment's realtime URL with this build's `version`.
QUrl appRealtimeUrl();

// A connection object configured for this application: "im.outbox" is
// acknowledged on receipt, and AI-companion change events reach their
// handlers only in the form this client understands. The caller's callbacks
// (those that are set) go on top of the application's own.
std::unique_ptr<RealtimeClient> createAppRealtimeClient(const AppRealtimeEnvironment &environment,
                                                        RealtimeClientCallbacks overrides);

} // namespace plix
