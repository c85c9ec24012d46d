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
    // True for the group conversation of a cross-region island.
    std::function<bool(const QString &conversationId)> isCrossRegionGroupConversation;
};

// The environment's realtime URL with this build's `version`.
QUrl appRealtimeUrl();

// A connection object configured for this application, with the caller's
// callbacks (those that are set) on top of the application's own.
std::unique_ptr<RealtimeClient> createAppRealtimeClient(const AppRealtimeEnvironment &environment,
                                                        RealtimeClientCallbacks overrides);

} // namespace plix
