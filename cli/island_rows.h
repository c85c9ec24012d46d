#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace plix::cli {

// One conversation of an island as the list shows it.
struct ConversationLine {
    QString conversationId;
    qint64 unreadCount = 0;            // never below 0
    std::optional<QString> preview;    // media placeholders already labelled
    std::optional<QString> lastMessageAt;
};

// One island of the Messages tab: its group conversation, and the private
// chat with the island's agent when there is one.
struct IslandRow {
    QString spaceNo;
    QString title;
    ConversationLine group;
    std::optional<ConversationLine> directAi;
    bool pinned = false;
    bool muted = false; // the group's notifications
    bool archived = false;
};

// Island cards (GET /api/spaces) in the Messages tab's order: pinned islands
// first, then by activity, newest first (the latest of the group's and the
// private chat's last message and the island's creation), equal times in the
// service's order; archived islands last, in the service's order. Cards
// without a group conversation are not listed. `nowMs` decides whether a
// mute with an end time still holds.
QList<IslandRow> islandRows(const QList<QJsonObject> &cards, const QSet<QString> &pinnedConversationIds, qint64 nowMs);

// The island as one JSON object: spaceNo, title, conversationId,
// unreadCount, preview, lastMessageAt, pinned, muted, archived, directAi.
QJsonObject islandJson(const IslandRow &row);
// The island as one line for a person.
QString islandText(const IslandRow &row);

} // namespace plix::cli
