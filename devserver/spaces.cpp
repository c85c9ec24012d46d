#include "devserver/spaces.h"

#include "devserver/api_error.h"
#include "devserver/database.h"
#include "devserver/json_input.h"
#include "devserver/messages.h"

#include <QtCore/QJsonDocument>

#include <vector>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

QJsonValue stringOrNull(const QVariant &value) {
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toString());
}

} // namespace

QJsonArray Spaces::cardsFor(const QString &userNo, const ListOptions &options) {
    QJsonArray cards;
    auto query = db_.exec(u"SELECT s.space_no FROM spaces s JOIN space_seats me ON me.space_no = s.space_no"
                          " WHERE me.user_no = ? AND (s.archived = 0 OR ?) ORDER BY s.created_at DESC, s.space_no"_s,
                          {userNo, options.includeArchived ? 1 : 0});
    QStringList spaceNos;
    while (query.next())
        spaceNos.append(query.value(0).toString());
    for (const auto &spaceNo : spaceNos)
        cards.append(card(userNo, spaceNo, options));
    return cards;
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

QJsonObject Spaces::card(const QString &userNo, const QString &spaceNo, const ListOptions &options) {
    auto space = db_.exec(u"SELECT status, invite_code, created_at, archived, agent_name, agent_avatar,"
                          " agent_reply_mode, agent_persona, capabilities, capabilities_version, remote, reachable"
                          " FROM spaces WHERE space_no = ?"_s,
                          {spaceNo});
    space.next();
    QJsonObject card{
        {u"spaceNo"_s, spaceNo},
        {u"status"_s, space.value(0).toString()},
        {u"createdAt"_s, Messages::isoTime(space.value(2).toLongLong())},
        {u"archived"_s, space.value(3).toBool()},
        {u"capabilitiesVersion"_s, space.value(9).toLongLong()},
        {u"remote"_s, space.value(10).toBool()},
    };
    if (!space.value(1).isNull())
        card.insert(u"inviteCode"_s, space.value(1).toString());
    if (!space.value(4).isNull()) {
        QJsonObject agent{{u"name"_s, space.value(4).toString()},
                          {u"avatar"_s, stringOrNull(space.value(5))},
                          {u"replyMode"_s, stringOrNull(space.value(6))}};
        if (!space.value(7).isNull())
            agent.insert(u"persona"_s, space.value(7).toString());
        card.insert(u"agent"_s, agent);
    }
    if (!space.value(8).isNull())
        card.insert(u"capabilities"_s, QJsonDocument::fromJson(space.value(8).toString().toUtf8()).array());
    if (!space.value(11).isNull())
        card.insert(u"reachable"_s, space.value(11).toBool());

    auto seats = db_.exec(u"SELECT t.seat, t.user_no, t.avatar_id, t.avatar_frame, u.nickname, u.plix_no"
                          " FROM space_seats t LEFT JOIN users u ON u.user_no = t.user_no"
                          " WHERE t.space_no = ? ORDER BY t.seat"_s,
                          {spaceNo});
    QJsonArray partners;
    while (seats.next()) {
        const bool claimed = !seats.value(1).isNull();
        QJsonObject person{
            {u"personNo"_s, claimed ? seats.value(5).toString()
                                    : spaceNo + u"-seat-"_s + QString::number(seats.value(0).toInt())},
            {u"nickname"_s, seats.value(4).toString()},
            {u"avatarId"_s, stringOrNull(seats.value(2))},
            {u"claimed"_s, claimed},
            {u"avatarFrame"_s, stringOrNull(seats.value(3))},
        };
        if (claimed && seats.value(1).toString() == userNo)
            card.insert(u"myPerson"_s, person);
        else
            partners.append(person);
    }
    card.insert(u"partners"_s, partners);

    auto conversations = db_.exec(u"SELECT c.conversation_id, c.conversation_type, p.participant_id, p.hidden"
                                  " FROM conversations c JOIN participants p ON p.conversation_id = c.conversation_id"
                                  " WHERE c.space_no = ? AND p.user_no = ?"_s,
                                  {spaceNo, userNo});
    struct Found {
        QString conversationId, type, participantId;
        bool hidden;
    };
    std::vector<Found> found;
    while (conversations.next())
        found.push_back({conversations.value(0).toString(), conversations.value(1).toString(),
                         conversations.value(2).toString(), conversations.value(3).toBool()});
    for (const auto &conversation : found) {
        if (conversation.type == u"GROUP"_s) {
            card.insert(u"group"_s, conversationSummary(conversation.conversationId, conversation.participantId));
        } else if (conversation.type == u"DIRECT_AI"_s && (!conversation.hidden || options.includeHiddenDirectAi)) {
            card.insert(u"directAi"_s, conversationSummary(conversation.conversationId, conversation.participantId));
        }
    }
    return card;
}

QJsonObject Spaces::conversationSummary(const QString &conversationId, const QString &participantId) {
    auto me = db_.exec(u"SELECT c.title, c.last_seq, p.read_seq, p.notification_level, p.notification_version"
                       " FROM conversations c JOIN participants p ON p.conversation_id = c.conversation_id"
                       " WHERE p.participant_id = ?"_s,
                       {participantId});
    me.next();
    const qint64 readSeq = me.value(2).toLongLong();
    QJsonObject summary{
        {u"conversationId"_s, conversationId},
        {u"title"_s, me.value(0).toString()},
        {u"lastMessageSeq"_s, me.value(1).toLongLong()},
        {u"notificationSettings"_s, QJsonObject{{u"level"_s, me.value(3).toString()},
                                                {u"version"_s, me.value(4).toLongLong()},
                                                {u"canUpdate"_s, true}}},
    };
    summary.insert(u"unreadCount"_s,
                   db_.scalar(u"SELECT COUNT(*) FROM messages WHERE conversation_id = ? AND conversation_seq > ?"
                              " AND (sender_participant_id IS NULL OR sender_participant_id <> ?)"
                              " AND display_status IN ('NORMAL', 'EDITED')"_s,
                              {conversationId, readSeq, participantId})
                       .toLongLong());
    auto last = db_.exec(u"SELECT display_text_preview, server_received_at, message_type FROM messages"
                         " WHERE conversation_id = ?"
                         " AND display_status IN ('NORMAL', 'EDITED') ORDER BY conversation_seq DESC LIMIT 1"_s,
                         {conversationId});
    if (last.next()) {
        summary.insert(u"lastMessagePreview"_s, last.value(0).toString());
        summary.insert(u"lastMessageAt"_s, Messages::isoTime(last.value(1).toLongLong()));
        summary.insert(u"lastMessageType"_s, last.value(2).toString());
    }
    return summary;
}

} // namespace plix::devserver
