#pragma once

// Where the "New messages" line goes when a conversation is opened with
// unread messages: walking back from the newest message, the message at
// which `count` messages of others have been passed.

#include "core/messages/message_list.h"

#include <QtCore/QSet>

#include <optional>

namespace plix {

inline constexpr qint64 kUnreadJumpMin = 10;

// The jump control to the first unread message shows from 10 unread on.
constexpr bool shouldShowUnreadJump(qint64 count) { return count >= kUnreadJumpMin; }

// Skipped while counting: messages newer than `newestSeq`, the user's own,
// service events, recalled ones and messages of system participants. When the
// walk runs out first, the oldest loaded message.
std::optional<qint64> resolveFirstUnreadSeq(const MessageList &messages, qint64 count, std::optional<qint64> newestSeq,
                                            const QString &myParticipantId,
                                            const QSet<QString> &systemParticipantIds);

} // namespace plix
