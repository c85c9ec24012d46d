/*
 * Decides whether a message may be unsent by ruling out other senders, unusual states, unsupported
 * types and late times in turn. It keeps no state; the caller passes the current time.
 */
#include "core/sending/recall_rules.h"

#include "core/env/server_timestamp.h"

#include <cmath>

namespace plix {

bool canRecallMessage(const ImMessage &message, const QString &myParticipantId, qint64 nowMs) {
    using namespace message_types;
    if (myParticipantId.isEmpty() || message.senderParticipantId != myParticipantId)
        return false;
    // A missing status counts as Normal.
    const DisplayStatus status = message.displayStatus.value_or(DisplayStatus::Normal);
    if (status != DisplayStatus::Normal && status != DisplayStatus::Edited)
        return false;
    const QString &type = message.messageType;
    if (type != Text && type != Image && type != Video && type != Voice && type != Sticker && type != Card)
        return false;
    const double received = parseServerTimestampMs(message.serverReceivedAt.value_or(QString()));
    // The limit is inclusive: 120000 ms after receipt still passes, 120001 does not. NaN marks an
    // unreadable time.
    return !std::isnan(received) && double(nowMs) - received <= double(kRecallWindowMs);
}

} // namespace plix
