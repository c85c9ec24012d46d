/*
 * Moves a message id one way, from unknown to marked to consumed, so consume succeeds at most once
 * per id.
 */
#include "core/chat/play_once_stickers.h"

namespace plix {

bool PlayOnceStickers::mark(const QString &messageId) {
    if (messageId.isEmpty() || consumed_.contains(messageId))
        return false;
    marked_.insert(messageId);
    return true;
}

bool PlayOnceStickers::consume(const QString &messageId) {
    if (!marked_.remove(messageId))
        return false;
    consumed_.insert(messageId);
    return true;
}

} // namespace plix
