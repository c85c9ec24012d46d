#pragma once

#include "core/realtime/realtime_client.h"

#include <functional>

namespace plix {

// "reminder.updated" reaches the reminder list for every conversation. A
// view of one conversation reloads on it only where `forwards` says so (the
// group conversation of a cross-region island): the returned handler calls
// `handler` only for data that names such a conversation.
RealtimeEventHandler forwardedReminderUpdates(std::function<bool(const QString &conversationId)> forwards,
                                              RealtimeEventHandler handler);

} // namespace plix
