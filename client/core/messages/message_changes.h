#pragma once

// What differs between two copies of one timeline row, in the groups a list
// model turns into roles, so a changed row re-reads only what it shows of them.

#include "core/messages/message_record.h"

#include <QtCore/QFlags>

namespace plix {

enum class MessageChange : unsigned {
    // Type, payload, image and preview text.
    Content = 1u << 0,
    // Version, display status, edit and recall times.
    Status = 1u << 1,
    Reactions = 1u << 2,
    Quote = 1u << 3,
    Sender = 1u << 4,
    // Ids, sequence, receipt time and the local echo's hand-over to the
    // service's copy.
    Delivery = 1u << 5,
};
Q_DECLARE_FLAGS(MessageChanges, MessageChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(MessageChanges)

inline constexpr MessageChanges kAllMessageChanges = MessageChange::Content | MessageChange::Status
    | MessageChange::Reactions | MessageChange::Quote | MessageChange::Sender | MessageChange::Delivery;

// Empty when the copies are equal.
MessageChanges messageChanges(const SharedMessage &before, const SharedMessage &after);

} // namespace plix
