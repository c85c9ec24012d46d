#pragma once

#include "core/cards/card_sync.h"

#include <functional>

namespace plix {
class GroupListStore;
}

namespace plix::app {

// What the islands in the list store let cards do: only a cross-region
// island restricts, by its `reminder` and `reminder.write` capabilities.
std::function<CardAccess(const QString &conversationId)> islandCardAccess(const GroupListStore &groups);

} // namespace plix::app
