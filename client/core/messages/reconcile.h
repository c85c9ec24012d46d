#pragma once

// The single merge step for every change of a conversation cache: several
// copies of the same message meet here and the rules of versions, terminal
// statuses, media revisions and reaction versions decide what stays.

#include "core/messages/message_cache.h"

namespace plix {

struct ReconcileResult {
    // Per incoming record, in order: its accepted copy, the cached copy when
    // it was refused, or nothing when it was refused and is unknown.
    QList<SharedMessage> items;
    // Ids whose cached copies changed (in any list), for row updates.
    QList<QString> changedIds;
};

// Updates `cache` in place; records are only added to or removed from its
// lists by the callers (with MessageList::merge over `items`). The incoming
// records are moved into the cache when the list is not shared.
ReconcileResult reconcileMessages(MessageCache &cache, QList<ImMessage> incoming,
                                  const QList<MediaUpdate> &mediaUpdates = {},
                                  const QList<ReactionUpdate> &reactionUpdates = {});

// Delete for me: the ids leave every list, refuse every later copy, and quotes
// of them show the message as unavailable. Returns the ids of changed quoting
// records that stay cached.
QList<QString> removeMessages(MessageCache &cache, const QList<QString> &messageIds);

// Clear for me: every list is emptied; what is known of each message stays, so
// copies arriving late cannot bring back older versions.
void clearMessages(MessageCache &cache);

} // namespace plix
