/*
 * Answers a member's reads and settings changes on conversations from the SQL tables, and leaves
 * the building of message JSON to Messages. Pages and search share one path: a SELECT picks
 * message ids in sequence order, records() turns them into JSON, and a one-row query decides
 * hasMore. batchPull looks up membership itself for each item; the other methods that take a
 * conversation id leave it to the caller to run requireMember first. Writes read the current row
 * inside a Transaction and commit before they answer.
 */
#include "devserver/im_conversations.h"

#include "core/time/clock.h"
#include "devserver/api_error.h"
#include "devserver/database.h"
#include "devserver/json_input.h"
#include "devserver/messages.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// Messages a member still sees; deleted ones keep their sequence but no record.
const QString kVisible = u"display_status IN ('NORMAL', 'EDITED', 'RECALLED')"_s;

// Raises 0 or a negative limit to 1 and cuts 500 to 100. A caller that wants no messages must skip
// the query, as around() does, because passing 0 still fetches one.
int clampLimit(int limit) {
    return std::clamp(limit, 1, ImConversations::kMaxPageSize);
}

QJsonValue stringOrNull(const QVariant &value) {
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toString());
}

} // namespace

QString ImConversations::requireMember(const QString &conversationId, const QString &userNo) {
    // An empty id means no membership. The revocation lookup runs just in that case, so a member
    // costs one lookup and a revoked one gets an error code of its own.
    const QString participantId = messages_.participantOfUser(conversationId, userNo);
    if (participantId.isEmpty()) {
        // Someone who was in it and lost access hears the island refusal.
        if (messages_.wasRevoked(conversationId, userNo))
            throw ApiError(403, kAccessRevokedCode, u"This island is no longer available to you."_s);
        throw ApiError::forbidden(u"You are not in this conversation."_s);
    }
    return participantId;
}

QJsonArray ImConversations::records(const QString &sql, const QVariantList &binds) {
    auto query = db_.exec(sql, binds);
    QStringList ids;
    while (query.next())
        ids.append(query.value(0).toString());
    QJsonArray items;
    for (const auto &id : ids)
        items.append(messages_.record(id));
    return items;
}

// The condition is pasted into the SQL, not bound, so it must stay a literal operator; the callers
// here pass ">" or "<". Both are strict, so the message at seq itself does not count.
bool ImConversations::anyMessage(const QString &conversationId, const QString &condition, qint64 seq) {
    return db_
        .scalar(u"SELECT 1 FROM messages WHERE conversation_id = ? AND "_s + kVisible + u" AND conversation_seq "_s +
                    condition + u" ? LIMIT 1"_s,
                {conversationId, seq})
        .isValid();
}

// When both marks are set, afterSeq wins and beforeSeq is ignored. Both directions take a sequence
// out of the built records, so messages_.record must supply conversationSeq; a missing one would
// read as 0 and spoil hasMore.
QJsonObject ImConversations::page(const QString &conversationId, const PageQuery &query) {
    const int limit = clampLimit(query.limit);
    if (query.afterSeq) {
        // Forward: oldest first after the mark; more means newer ones remain.
        const QJsonArray items = records(u"SELECT message_id FROM messages WHERE conversation_id = ? AND "_s +
                                             kVisible + u" AND conversation_seq > ? ORDER BY conversation_seq LIMIT ?"_s,
                                         {conversationId, *query.afterSeq, limit});
        // An empty page keeps the caller's own mark. With sequences 1 to 9, afterSeq 4 and limit
        // 3, the page is 5, 6, 7, and the check above 7 finds 8, so hasMore is true.
        const qint64 last = items.isEmpty() ? *query.afterSeq
                                            : items.last().toObject().value(u"conversationSeq"_s).toInteger();
        return QJsonObject{{u"items"_s, items}, {u"hasMore"_s, anyMessage(conversationId, u">"_s, last)}};
    }
    // Backward: the newest before the mark, answered in ascending order; more
    // means older ones remain.
    const qint64 before = query.beforeSeq.value_or(input::kMaxSafeInteger);
    // Descending order makes LIMIT keep the newest rows; ascending order would keep the oldest of
    // the conversation. Without beforeSeq the mark is kMaxSafeInteger, so the same SQL serves the
    // first page.
    const QJsonArray newestFirst = records(u"SELECT message_id FROM messages WHERE conversation_id = ? AND "_s +
                                               kVisible +
                                               u" AND conversation_seq < ? ORDER BY conversation_seq DESC LIMIT ?"_s,
                                           {conversationId, before, limit});
    QJsonArray items;
    // Starts past the last element and steps back before reading, so an empty array is left alone.
    for (auto it = newestFirst.end(); it != newestFirst.begin();)
        items.append(*--it);
    QJsonObject page{{u"items"_s, items}, {u"hasMore"_s, false}};
    if (!items.isEmpty()) {
        // The items are ascending now, so the first is the lowest. With sequences 1 to 10, no mark
        // and limit 3, the page is 8, 9, 10 and nextCursor is "8"; sent back as beforeSeq it gives
        // 5, 6, 7, since the comparison is strict.
        const qint64 lowest = items.first().toObject().value(u"conversationSeq"_s).toInteger();
        const bool more = anyMessage(conversationId, u"<"_s, lowest);
        page.insert(u"hasMore"_s, more);
        if (more)
            page.insert(u"nextCursor"_s, QString::number(lowest));
    }
    return page;
}

QJsonObject ImConversations::around(const QString &conversationId, qint64 aroundSeq, int limit) {
    // `limit` messages on each side of the target, plus the target itself.
    limit = std::clamp(limit, 0, kMaxPageSize);
    QJsonArray items;
    // This value stands when limit is 0 and the older page is skipped, because page would raise 0
    // to 1 and return an unwanted message. For a larger limit the older page's hasMore replaces
    // it.
    bool hasMoreBefore = anyMessage(conversationId, u"<"_s, aroundSeq);
    if (limit > 0) {
        const QJsonObject older = page(conversationId, {.beforeSeq = aroundSeq, .limit = limit});
        items = older.value(u"items"_s).toArray();
        hasMoreBefore = older.value(u"hasMore"_s).toBool();
    }
    // afterSeq is exclusive, so stepping back by one brings the target in, and the added one in
    // the limit makes room for it. With aroundSeq 50, limit 2 and no gaps, this yields 50, 51, 52
    // after the older 48, 49.
    const QJsonObject newer = page(conversationId, {.afterSeq = aroundSeq - 1, .limit = limit + 1});
    for (const auto &item : newer.value(u"items"_s).toArray())
        items.append(item);
    return QJsonObject{{u"items"_s, items},
                       {u"hasMoreBefore"_s, !items.isEmpty() && hasMoreBefore},
                       {u"hasMoreAfter"_s, !items.isEmpty() && newer.value(u"hasMore"_s).toBool()}};
}

QJsonObject ImConversations::media(const QString &conversationId, const QStringList &messageIds) {
    QJsonArray items;
    for (const QString &id : messageIds) {
        const QJsonObject record = messages_.record(id);
        // Membership was checked for this conversation alone, so an id from another one is left
        // out without an error.
        if (record.value(u"conversationId"_s).toString() != conversationId)
            continue;
        const QJsonObject image = record.value(u"displayPayload"_s).toObject().value(u"image"_s).toObject();
        if (!image.contains(u"mediaId"_s))
            continue;
        items.append(QJsonObject{{u"messageId"_s, id}, {u"image"_s, image}});
    }
    return QJsonObject{{u"items"_s, items}};
}

// A malformed item throws and loses the whole batch, including results already built, while
// missing membership costs just its own item. Results keep the request's order, and a conversation
// listed twice is answered twice.
QJsonObject ImConversations::batchPull(const QString &userNo, const QJsonObject &request) {
    const QJsonValue list = request.value(u"items"_s);
    if (!list.isArray())
        throw ApiError::badRequest(u"Field items must be a list."_s);
    const QJsonArray items = list.toArray();
    if (items.size() > kMaxBatchItems)
        throw ApiError::badRequest(u"At most 100 conversations at a time."_s);
    const int limit = int(input::optionalInteger(request, u"limit"_s).value_or(kDefaultPageSize));
    const bool withParticipants = input::optionalBool(request, u"includeParticipants"_s).value_or(false);
    QJsonArray results;
    for (const auto &value : items) {
        if (!value.isObject())
            throw ApiError::badRequest(u"Each item must be an object."_s);
        const QJsonObject item = value.toObject();
        const QString conversationId = input::requireString(item, u"conversationId"_s);
        const auto afterSeq = input::optionalInteger(item, u"afterSeq"_s);
        // requireMember would throw and end the batch, so the id is looked up directly. Revoked
        // access therefore gets the same FORBIDDEN as a stranger.
        const QString participantId = messages_.participantOfUser(conversationId, userNo);
        if (participantId.isEmpty()) {
            results.append(QJsonObject{{u"conversationId"_s, conversationId}, {u"status"_s, u"FORBIDDEN"_s}});
            continue;
        }
        // Without afterSeq, page runs backward and returns the newest messages, and hasMore then
        // speaks of older ones. That form can add nextCursor, which is removed so both forms have
        // the same keys.
        QJsonObject result = page(conversationId, {.afterSeq = afterSeq, .limit = limit});
        result.remove(u"nextCursor"_s);
        result.insert(u"conversationId"_s, conversationId);
        result.insert(u"status"_s, u"OK"_s);
        result.insert(u"myParticipantId"_s, participantId);
        if (withParticipants)
            result.insert(u"participants"_s,
                          participants(conversationId, participantId).value(u"participants"_s));
        results.append(result);
    }
    return QJsonObject{{u"results"_s, results}};
}

QJsonObject ImConversations::search(const QString &conversationId, const QString &keyword,
                                    std::optional<qint64> beforeSeq, int limit) {
    limit = clampLimit(limit);
    const QString term = keyword.trimmed();
    if (term.isEmpty())
        throw ApiError::badRequest(u"Field keyword must not be empty."_s);
    // instr, not LIKE: the keyword is text to find, never a pattern.
    const QString where = u" FROM messages WHERE conversation_id = ? AND display_status IN ('NORMAL', 'EDITED')"
                          " AND message_type = 'TEXT' AND instr(lower(display_text_preview), lower(?)) > 0"
                          " AND conversation_seq < ?"_s;
    // The page and the check for more share one WHERE text, so they agree on what matches. The
    // binds must keep its order: conversation, term, mark.
    const QJsonArray items = records(u"SELECT message_id"_s + where + u" ORDER BY conversation_seq DESC LIMIT ?"_s,
                                     {conversationId, term, beforeSeq.value_or(input::kMaxSafeInteger), limit});
    QJsonObject answer{{u"items"_s, items}, {u"hasMore"_s, false}};
    if (!items.isEmpty()) {
        // Items stay newest first here, so the last one is the lowest, unlike in page. With
        // matches at 4, 9 and 12 and limit 2, items are 12 and 9; 4 lies below, so nextCursor is
        // "9".
        const qint64 lowest = items.last().toObject().value(u"conversationSeq"_s).toInteger();
        const bool more = db_.scalar(u"SELECT 1"_s + where + u" LIMIT 1"_s, {conversationId, term, lowest}).isValid();
        answer.insert(u"hasMore"_s, more);
        if (more)
            answer.insert(u"nextCursor"_s, QString::number(lowest));
    }
    return answer;
}

QJsonObject ImConversations::participants(const QString &conversationId, const QString &myParticipantId) {
    auto query = db_.exec(u"SELECT p.participant_id, p.participant_type, p.display_name, u.plix_no, u.avatar,"
                          " u.nickname FROM participants p LEFT JOIN users u ON u.user_no = p.user_no"
                          " WHERE p.conversation_id = ? ORDER BY p.participant_id"_s,
                          {conversationId});
    QJsonArray list;
    while (query.next()) {
        // The name stored for this conversation wins over the user's nickname. The test is for
        // NULL, so an empty display_name is kept as it is.
        const QVariant name = query.value(2).isNull() ? query.value(5) : query.value(2);
        list.append(QJsonObject{{u"participantId"_s, query.value(0).toString()},
                                {u"participantType"_s, query.value(1).toString()},
                                {u"role"_s, QJsonValue::Null},
                                {u"displayName"_s, stringOrNull(name)},
                                {u"personNo"_s, stringOrNull(query.value(3))},
                                {u"avatar"_s, stringOrNull(query.value(4))},
                                {u"avatarFrame"_s, QJsonValue::Null}});
    }
    return QJsonObject{{u"myParticipantId"_s, myParticipantId}, {u"participants"_s, list}};
}

std::optional<qint64> ImConversations::markRead(const QString &conversationId, const QString &participantId,
                                                qint64 readSeq) {
    if (readSeq < 0)
        throw ApiError::badRequest(u"Field readSeq must not be negative."_s);
    Transaction tx(db_);
    const qint64 last =
        db_.scalar(u"SELECT last_seq FROM conversations WHERE conversation_id = ?"_s, {conversationId}).toLongLong();
    const qint64 current =
        db_.scalar(u"SELECT read_seq FROM participants WHERE participant_id = ?"_s, {participantId}).toLongLong();
    // Caps the request at the last message, then refuses to go back. With last_seq 40 and read_seq
    // 30, a request for 99 stores 40, while 20 or 30 returns nullopt with nothing written.
    const qint64 mark = std::min(readSeq, last);
    if (mark <= current)
        return std::nullopt;
    db_.exec(u"UPDATE participants SET read_seq = ? WHERE participant_id = ?"_s, {mark, participantId});
    tx.commit();
    return mark;
}

// Needs a participant id that has a row, such as one from requireMember.
// updateNotificationSettings reuses this object as its answer and as the data of its 409.
QJsonObject ImConversations::notificationSettings(const QString &conversationId, const QString &participantId) {
    auto query = db_.exec(u"SELECT notification_level, notification_version FROM participants"
                          " WHERE participant_id = ?"_s,
                          {participantId});
    query.next();
    return QJsonObject{{u"conversationId"_s, conversationId},
                       {u"notificationSettings"_s, QJsonObject{{u"level"_s, query.value(0).toString()},
                                                               {u"version"_s, query.value(1).toLongLong()},
                                                               {u"canUpdate"_s, true}}}};
}

std::pair<QJsonObject, bool> ImConversations::updateNotificationSettings(const QString &conversationId,
                                                                         const QString &participantId,
                                                                         const QString &level,
                                                                         qint64 expectedVersion) {
    if (level != u"ALL"_s && level != u"NONE"_s)
        throw ApiError::badRequest(u"Field level must be ALL or NONE."_s);
    Transaction tx(db_);
    const QJsonObject current = notificationSettings(conversationId, participantId);
    const QJsonObject settings = current.value(u"notificationSettings"_s).toObject();
    // The version is compared before the level, so a stale caller gets the 409 even when asking
    // for the level already stored. From version 3, a change expecting 3 leads to version 4, and
    // another request expecting 3 is then refused.
    if (settings.value(u"version"_s).toInteger() != expectedVersion)
        throw ApiError(409, 409, u"This setting changed on another device."_s, current);
    // Setting the same level leaves the version alone, so the versions other devices hold still
    // match.
    if (settings.value(u"level"_s).toString() == level)
        return {current, false};
    db_.exec(u"UPDATE participants SET notification_level = ?, notification_version = notification_version + 1"
             " WHERE participant_id = ?"_s,
             {level, participantId});
    tx.commit();
    // Read again so the answer carries the version that the UPDATE raised.
    return {notificationSettings(conversationId, participantId), true};
}

bool ImConversations::setHidden(const QString &conversationId, const QString &participantId, bool hidden) {
    const QString type =
        db_.scalar(u"SELECT conversation_type FROM conversations WHERE conversation_id = ?"_s, {conversationId})
            .toString();
    if (type != u"DIRECT_AI"_s)
        throw ApiError::badRequest(u"Only a private chat with the island's agent can be hidden."_s);
    Transaction tx(db_);
    const bool was = db_.scalar(u"SELECT hidden FROM participants WHERE participant_id = ?"_s, {participantId}).toBool();
    // Hiding a hidden chat again writes nothing, and the false lets the route skip its push.
    if (was == hidden)
        return false;
    db_.exec(u"UPDATE participants SET hidden = ? WHERE participant_id = ?"_s, {hidden ? 1 : 0, participantId});
    tx.commit();
    return true;
}

QJsonObject ImConversations::upsertEndpoint(const QString &userNo, const QJsonObject &registration) {
    static const QRegularExpression clientTypeShape(u"^[A-Z_]{1,16}$"_s);
    static const QRegularExpression installIdShape(u"^[A-Za-z0-9._:-]{1,128}$"_s);
    // Checks come before the transaction, so a bad registration neither touches the table nor uses
    // up an endpoint number.
    const QString clientType = input::requireString(registration, u"clientType"_s);
    const QString installId = input::requireString(registration, u"installId"_s);
    // Optional on the wire, never NULL in the table: a missing one is empty.
    const QString fingerprint = input::optionalString(registration, u"deviceFingerprint"_s).value_or(u""_s);
    if (!clientTypeShape.match(clientType).hasMatch())
        throw ApiError::badRequest(u"Field clientType is not a client type."_s);
    if (!installIdShape.match(installId).hasMatch())
        throw ApiError::badRequest(u"Field installId is not an install id."_s);
    if (fingerprint.size() > 256)
        throw ApiError::badRequest(u"Field deviceFingerprint is too long."_s);
    Transaction tx(db_);
    // User and install id together decide between insert and update, so two users on one install
    // each get an endpoint.
    QString endpointId =
        db_.scalar(u"SELECT endpoint_id FROM im_endpoints WHERE user_no = ? AND install_id = ?"_s, {userNo, installId})
            .toString();
    const qint64 now = clock_.wallMs();
    if (endpointId.isEmpty()) {
        endpointId = u"ep"_s + QString::number(db_.nextValue(u"endpoint"_s, 9001));
        db_.exec(u"INSERT INTO im_endpoints (endpoint_id, user_no, install_id, client_type, device_fingerprint,"
                 " registered_at) VALUES (?, ?, ?, ?, ?, ?)"_s,
                 {endpointId, userNo, installId, clientType, fingerprint, now});
    } else {
        // Registering again refreshes the row but keeps the endpoint id, so an id the client
        // already holds still names it.
        db_.exec(u"UPDATE im_endpoints SET client_type = ?, device_fingerprint = ?, registered_at = ?"
                 " WHERE endpoint_id = ?"_s,
                 {clientType, fingerprint, now, endpointId});
    }
    tx.commit();
    return QJsonObject{{u"endpointId"_s, endpointId},
                       {u"status"_s, u"ACTIVE"_s},
                       {u"serverTime"_s, Messages::isoTime(now)}};
}

} // namespace plix::devserver
