#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace plix {
struct InboxEntry;
}

namespace plix::cli {

// An island of the conversation list as one JSON object: spaceNo, title,
// conversationId (the group conversation), unreadCount, preview,
// lastMessageAt, pinned, muted (the group's notifications, at `nowMs`),
// archived, and directAi (the private chat with the island's agent, or null).
QJsonObject islandJson(const InboxEntry &entry, qint64 nowMs);
// The same island as one line for a person.
QString islandText(const InboxEntry &entry, qint64 nowMs);

} // namespace plix::cli
