#pragma once

#include "core/messages/message_record.h"

namespace plix {

inline constexpr qint64 kRecallWindowMs = 120'000;

// Whether the message menu offers "Unsend": the user's own message of a kind
// that can be unsent, shown normally, at most two minutes after the service
// received it (an unreadable time is not eligible).
bool canRecallMessage(const ImMessage &message, const QString &myParticipantId, qint64 nowMs);

} // namespace plix
