#include "devserver/spaces.h"

#include "devserver/api_error.h"
#include "devserver/database.h"
#include "devserver/json_input.h"
#include "devserver/messages.h"

#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtSql/QSqlQuery>

#include <vector>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

QJsonValue stringOrNull(const QVariant &value) {
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toString());
}

} // namespace

QJsonArray Spaces::cardsFor(const QString &userNo, const ListOptions &options) {
    // Four statements whatever the number of islands: the islands, their
    // seats, the user's conversations with their summaries, then the cards
    // put together in memory.
    auto spaces = db_.exec(u"SELECT s.space_no, s.status, s.invite_code, s.created_at, s.archived, s.agent_name,"
                           " s.agent_avatar, s.agent_reply_mode, s.agent_persona, s.capabilities,"
                           " s.capabilities_version, s.remote, s.reachable"
                           " FROM spaces s JOIN space_seats me ON me.space_no = s.space_no"
                           " WHERE me.user_no = ? AND (s.archived = 0 OR ?) ORDER BY s.created_at DESC, s.space_no"_s,
                           {userNo, options.includeArchived ? 1 : 0});
    std::vector<QJsonObject> cards;
    QHash<QString, qsizetype> indexOf;
    while (spaces.next()) {
        indexOf.insert(spaces.value(0).toString(), qsizetype(cards.size()));
        cards.push_back(islandFields(spaces));
    }
    if (cards.empty())
        return {};

    std::vector<QJsonArray> partners(cards.size());
    auto seats = db_.exec(u"SELECT t.space_no, t.seat, t.user_no, t.avatar_id, t.avatar_frame, u.nickname, u.plix_no"
                          " FROM space_seats me JOIN space_seats t ON t.space_no = me.space_no"
                          " LEFT JOIN users u ON u.user_no = t.user_no"
                          " WHERE me.user_no = ? ORDER BY t.space_no, t.seat"_s,
                          {userNo});
    while (seats.next()) {
        const auto at = indexOf.constFind(seats.value(0).toString());
        if (at == indexOf.constEnd())
            continue; // an archived island left out
        const QString spaceNo = at.key();
        const bool claimed = !seats.value(2).isNull();
        QJsonObject person{
            {u"personNo"_s, claimed ? seats.value(6).toString()
                                    : spaceNo + u"-seat-"_s + QString::number(seats.value(1).toInt())},
            {u"nickname"_s, seats.value(5).toString()},
            {u"avatarId"_s, stringOrNull(seats.value(3))},
            {u"claimed"_s, claimed},
            {u"avatarFrame"_s, stringOrNull(seats.value(4))},
        };
        if (claimed && seats.value(2).toString() == userNo)
            cards[size_t(*at)].insert(u"myPerson"_s, person);
        else
            partners[size_t(*at)].append(person);
    }

    auto conversations = db_.exec(
        u"SELECT c.space_no, c.conversation_id, c.conversation_type, p.hidden, c.title, c.last_seq,"
        " p.notification_level, p.notification_version,"
        " (SELECT COUNT(*) FROM messages m WHERE m.conversation_id = c.conversation_id"
        "   AND m.conversation_seq > p.read_seq"
        "   AND (m.sender_participant_id IS NULL OR m.sender_participant_id <> p.participant_id)"
        "   AND m.display_status IN ('NORMAL', 'EDITED')),"
        " last.display_text_preview, last.server_received_at, last.message_type"
        " FROM participants p JOIN conversations c ON c.conversation_id = p.conversation_id"
        " LEFT JOIN messages last ON last.message_id = (SELECT m.message_id FROM messages m"
        "   WHERE m.conversation_id = c.conversation_id AND m.display_status IN ('NORMAL', 'EDITED')"
        "   ORDER BY m.conversation_seq DESC LIMIT 1)"
        " WHERE p.user_no = ? AND c.space_no IS NOT NULL"_s,
        {userNo});
    while (conversations.next()) {
        const auto at = indexOf.constFind(conversations.value(0).toString());
        if (at == indexOf.constEnd())
            continue;
        const QString type = conversations.value(2).toString();
        const bool hidden = conversations.value(3).toBool();
        if (type == u"GROUP"_s)
            cards[size_t(*at)].insert(u"group"_s, conversationSummary(conversations));
        else if (type == u"DIRECT_AI"_s && (!hidden || options.includeHiddenDirectAi))
            cards[size_t(*at)].insert(u"directAi"_s, conversationSummary(conversations));
    }

    QJsonArray result;
    for (size_t i = 0; i < cards.size(); ++i) {
        cards[i].insert(u"partners"_s, partners[i]);
        result.append(cards[i]);
    }
    return result;
}

QJsonObject Spaces::setCapabilities(const QString &spaceNo, const QJsonObject &change) {
    Transaction tx(db_);
    auto stored = db_.exec(u"SELECT capabilities, capabilities_version, remote, reachable FROM spaces"
                           " WHERE space_no = ?"_s,
                           {spaceNo});
    if (!stored.next())
        throw ApiError::badRequest(u"Unknown spaceNo."_s);
    QVariant capabilities = stored.value(0);
    QVariant reachable = stored.value(3);
    bool remote = stored.value(2).toBool();
    const qint64 version =
        input::optionalInteger(change, u"capabilitiesVersion"_s).value_or(stored.value(1).toLongLong() + 1);
    if (version < 0)
        throw ApiError::badRequest(u"Field capabilitiesVersion must not be negative."_s);
    if (change.contains(u"capabilities"_s)) {
        const QJsonValue list = change.value(u"capabilities"_s);
        if (list.isNull()) {
            capabilities = QVariant();
        } else {
            if (!list.isArray())
                throw ApiError::badRequest(u"Field capabilities must be a list of names or null."_s);
            for (const QJsonValue &name : list.toArray()) {
                if (!name.isString() || name.toString().isEmpty())
                    throw ApiError::badRequest(u"Field capabilities must be a list of names or null."_s);
            }
            capabilities = QString::fromUtf8(QJsonDocument(list.toArray()).toJson(QJsonDocument::Compact));
        }
    }
    if (const auto flag = input::optionalBool(change, u"remote"_s))
        remote = *flag;
    if (change.contains(u"reachable"_s)) {
        const auto flag = input::optionalBool(change, u"reachable"_s);
        reachable = flag ? QVariant(*flag ? 1 : 0) : QVariant();
    }
    db_.exec(u"UPDATE spaces SET capabilities = ?, capabilities_version = ?, remote = ?, reachable = ?"
             " WHERE space_no = ?"_s,
             {capabilities, version, remote ? 1 : 0, reachable, spaceNo});
    tx.commit();
    QJsonObject result{{u"capabilitiesVersion"_s, version}, {u"remote"_s, remote}};
    result.insert(u"capabilities"_s, capabilities.isNull()
                                         ? QJsonValue(QJsonValue::Null)
                                         : QJsonValue(QJsonDocument::fromJson(capabilities.toString().toUtf8()).array()));
    result.insert(u"reachable"_s, reachable.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(reachable.toBool()));
    return result;
}

// Columns 0-12 of the island query.
QJsonObject Spaces::islandFields(const QSqlQuery &space) {
    QJsonObject card{
        {u"spaceNo"_s, space.value(0).toString()},
        {u"status"_s, space.value(1).toString()},
        {u"createdAt"_s, Messages::isoTime(space.value(3).toLongLong())},
        {u"archived"_s, space.value(4).toBool()},
        {u"capabilitiesVersion"_s, space.value(10).toLongLong()},
        {u"remote"_s, space.value(11).toBool()},
    };
    if (!space.value(2).isNull())
        card.insert(u"inviteCode"_s, space.value(2).toString());
    if (!space.value(5).isNull()) {
        QJsonObject agent{{u"name"_s, space.value(5).toString()},
                          {u"avatar"_s, stringOrNull(space.value(6))},
                          {u"replyMode"_s, stringOrNull(space.value(7))}};
        if (!space.value(8).isNull())
            agent.insert(u"persona"_s, space.value(8).toString());
        card.insert(u"agent"_s, agent);
    }
    if (!space.value(9).isNull())
        card.insert(u"capabilities"_s, QJsonDocument::fromJson(space.value(9).toString().toUtf8()).array());
    if (!space.value(12).isNull())
        card.insert(u"reachable"_s, space.value(12).toBool());
    return card;
}

// Columns 1 and 4-11 of the conversation query.
QJsonObject Spaces::conversationSummary(const QSqlQuery &row) {
    QJsonObject summary{
        {u"conversationId"_s, row.value(1).toString()},
        {u"title"_s, row.value(4).toString()},
        {u"lastMessageSeq"_s, row.value(5).toLongLong()},
        {u"notificationSettings"_s, QJsonObject{{u"level"_s, row.value(6).toString()},
                                                {u"version"_s, row.value(7).toLongLong()},
                                                {u"canUpdate"_s, true}}},
        {u"unreadCount"_s, row.value(8).toLongLong()},
    };
    if (!row.value(10).isNull()) {
        summary.insert(u"lastMessagePreview"_s, row.value(9).toString());
        summary.insert(u"lastMessageAt"_s, Messages::isoTime(row.value(10).toLongLong()));
        summary.insert(u"lastMessageType"_s, row.value(11).toString());
    }
    return summary;
}

} // namespace plix::devserver
