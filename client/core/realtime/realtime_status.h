#pragma once

#include <QtCore/QString>

namespace plix {

// "idle" never connected; "connecting" opening or waiting to reconnect;
// "ready" authenticated and alive; "stale" silent past the stale threshold;
// "closed" closed by the client, or no usable access token.
enum class RealtimeStatus { Idle, Connecting, Ready, Stale, Closed };

// Foreground ("fg") while the main window is shown and not minimized or
// hidden; keyboard focus does not count.
enum class AppState { Foreground, Background };

QString realtimeStatusName(RealtimeStatus status);
QString appStateName(AppState state);

} // namespace plix
