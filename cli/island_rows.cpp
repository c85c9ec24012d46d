/*
 * Renders one conversation-list entry in two forms, a JSON object for programs and a single line
 * for people. Both take the mute state at the time passed in and send previews through the same
 * label step, so they agree with each other. The JSON form keeps its keys and uses null for what
 * is missing, while the text form leaves such parts out.
 */
#include "cli/island_rows.h"

#include "cli/preview_labels.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/inbox_rules.h"

#include <QtCore/QJsonValue>
#include <QtCore/QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

QJsonValue orNull(const std::optional<QString> &text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Shared by the group conversation and the private chat with the agent, so both objects have the
// same four keys. A negative unread count is reported as 0, and an empty preview becomes null just
// like a missing one.
QJsonObject conversationJson(const QString &conversationId, qint64 unreadCount,
                             const std::optional<QString> &preview, const std::optional<QString> &lastMessageAt) {
    return {{u"conversationId"_s, conversationId},
            {u"unreadCount"_s, std::max<qint64>(0, unreadCount)},
            {u"preview"_s, orNull(previewLine(preview))},
            {u"lastMessageAt"_s, orNull(lastMessageAt)}};
}

} // namespace

QJsonObject islandJson(const InboxEntry &entry, qint64 nowMs) {
    const GroupSummary &group = entry.group;
    QJsonObject object = conversationJson(group.conversationId, group.unreadCount, group.lastMessagePreview,
                                          group.lastMessageAt);
    object.insert(u"spaceNo"_s, group.spaceNo);
    object.insert(u"title"_s, group.displayName);
    object.insert(u"pinned"_s, entry.pinned);
    // Muting is evaluated against nowMs, so the same entry can give a different answer at a later
    // time.
    object.insert(u"muted"_s, isConversationMuted(group.notificationSettings, nowMs));
    object.insert(u"archived"_s, group.isArchived());
    object.insert(u"directAi"_s, group.directAi ? QJsonValue(conversationJson(group.directAi->conversationId,
                                                                              group.directAi->unreadCount,
                                                                              group.directAi->lastMessagePreview,
                                                                              group.directAi->lastMessageAt))
                                                : QJsonValue(QJsonValue::Null));
    return object;
}

// Joins the parts with two spaces and the tags with commas. Space 1001 named Team, pinned, with 3
// unread and the preview Hi, gives: 1001  Team  [pinned, 3 unread]  — Hi. Without tags or a
// preview, those parts vanish along with their separators.
QString islandText(const InboxEntry &entry, qint64 nowMs) {
    const GroupSummary &group = entry.group;
    QStringList parts{group.spaceNo, group.displayName.isEmpty() ? u"(untitled)"_s : group.displayName};
    QStringList tags;
    if (entry.pinned)
        tags << u"pinned"_s;
    if (isConversationMuted(group.notificationSettings, nowMs))
        tags << u"muted"_s;
    if (group.isArchived())
        tags << u"archived"_s;
    if (group.unreadCount > 0)
        tags << u"%1 unread"_s.arg(group.unreadCount);
    if (!tags.isEmpty())
        parts << u"["_s + tags.join(u", "_s) + u"]"_s;
    if (const std::optional<QString> preview = previewLine(group.lastMessagePreview))
        parts << u"— "_s + *preview;
    return parts.join(u"  "_s);
}

} // namespace plix::cli
