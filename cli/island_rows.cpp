#include "cli/island_rows.h"

#include "cli/preview_labels.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonValue>
#include <QtCore/QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

std::optional<QString> optionalString(const QJsonObject &object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Milliseconds since the epoch; 0 when absent or unreadable.
qint64 timeMs(const std::optional<QString> &text) {
    if (!text)
        return 0;
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

ConversationLine readLine(const QJsonObject &summary) {
    ConversationLine line;
    line.conversationId = summary.value("conversationId"_L1).toString();
    line.unreadCount = std::max<qint64>(0, summary.value("unreadCount"_L1).toInteger());
    line.preview = previewLine(optionalString(summary, "lastMessagePreview"_L1));
    line.lastMessageAt = optionalString(summary, "lastMessageAt"_L1);
    return line;
}

// Muted when the level is anything but ALL, or a mute end lies ahead.
bool isMuted(const QJsonObject &summary, qint64 nowMs) {
    const QJsonValue settings = summary.value("notificationSettings"_L1);
    if (!settings.isObject())
        return false;
    const QJsonObject object = settings.toObject();
    if (object.value("level"_L1).toString() != u"ALL")
        return true;
    const std::optional<QString> until = optionalString(object, "muteUntil"_L1);
    return until && timeMs(until) > nowMs;
}

struct Ranked {
    IslandRow row;
    qint64 activityMs = 0;
};

QJsonValue orNull(const std::optional<QString> &text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonObject lineJson(const ConversationLine &line) {
    return {{u"conversationId"_s, line.conversationId},
            {u"unreadCount"_s, line.unreadCount},
            {u"preview"_s, orNull(line.preview)},
            {u"lastMessageAt"_s, orNull(line.lastMessageAt)}};
}

} // namespace

QList<IslandRow> islandRows(const QList<QJsonObject> &cards, const QSet<QString> &pinnedConversationIds, qint64 nowMs) {
    std::vector<Ranked> active;
    QList<IslandRow> archived;
    for (const QJsonObject &card : cards) {
        const QJsonValue group = card.value("group"_L1);
        if (!group.isObject())
            continue;
        const QJsonObject groupSummary = group.toObject();
        Ranked ranked;
        IslandRow &row = ranked.row;
        row.spaceNo = card.value("spaceNo"_L1).toString();
        row.title = groupSummary.value("title"_L1).toString();
        row.group = readLine(groupSummary);
        row.muted = isMuted(groupSummary, nowMs);
        row.archived = card.value("archived"_L1).toBool();
        row.pinned = pinnedConversationIds.contains(row.group.conversationId);
        ranked.activityMs = std::max(timeMs(row.group.lastMessageAt), timeMs(optionalString(card, "createdAt"_L1)));
        if (const QJsonValue directAi = card.value("directAi"_L1); directAi.isObject()) {
            row.directAi = readLine(directAi.toObject());
            ranked.activityMs = std::max(ranked.activityMs, timeMs(row.directAi->lastMessageAt));
        }
        if (row.archived)
            archived << row;
        else
            active.push_back(std::move(ranked));
    }
    std::stable_sort(active.begin(), active.end(), [](const Ranked &a, const Ranked &b) {
        if (a.row.pinned != b.row.pinned)
            return a.row.pinned;
        return a.activityMs > b.activityMs;
    });
    QList<IslandRow> rows;
    for (Ranked &ranked : active)
        rows << std::move(ranked.row);
    return rows << archived;
}

QJsonObject islandJson(const IslandRow &row) {
    QJsonObject object = lineJson(row.group);
    object.insert(u"spaceNo"_s, row.spaceNo);
    object.insert(u"title"_s, row.title);
    object.insert(u"pinned"_s, row.pinned);
    object.insert(u"muted"_s, row.muted);
    object.insert(u"archived"_s, row.archived);
    object.insert(u"directAi"_s, row.directAi ? QJsonValue(lineJson(*row.directAi)) : QJsonValue(QJsonValue::Null));
    return object;
}

QString islandText(const IslandRow &row) {
    QStringList parts{row.spaceNo, row.title.isEmpty() ? u"(untitled)"_s : row.title};
    QStringList tags;
    if (row.pinned)
        tags << u"pinned"_s;
    if (row.muted)
        tags << u"muted"_s;
    if (row.archived)
        tags << u"archived"_s;
    if (row.group.unreadCount > 0)
        tags << u"%1 unread"_s.arg(row.group.unreadCount);
    if (!tags.isEmpty())
        parts << u"["_s + tags.join(u", "_s) + u"]"_s;
    if (row.group.preview)
        parts << u"— "_s + *row.group.preview;
    return parts.join(u"  "_s);
}

} // namespace plix::cli
