/*
 * Keeps a user's conversation with the agent: its messages, numbered by conversation_seq, and
 * marks on that numbering for acknowledged, read and cleared. ensure creates the conversation on
 * demand; summary, page and notificationSettings call it first, while post, ack, read, clear and
 * updateNotificationSettings go straight to marks, which throws when there is none. Clearing moves
 * a mark and deletes nothing, so queries that list or count messages have to respect
 * cleared_before_seq.
 */
#include "devserver/companion_conversation.h"

#include "core/time/clock.h"
#include "devserver/api_error.h"
#include "devserver/database.h"
#include "devserver/messages.h"

#include <QtCore/QJsonArray>
#include <QtSql/QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

constexpr int kMaxTextCodePoints = 4000;

QJsonObject watermarks(qint64 acked, qint64 read, qint64 cleared) {
    return {{u"ackedSeq"_s, acked}, {u"lastReadSeq"_s, read}, {u"readSeq"_s, read}, {u"clearedBeforeSeq"_s, cleared}};
}

} // namespace

QString CompanionConversation::ensure(const QString &userNo) {
    const QVariant known =
        db_.scalar(u"SELECT conversation_id FROM companion_conversations WHERE user_no = ?"_s, {userNo});
    if (known.isValid())
        return known.toString();
    const QString id = u"bo-"_s + userNo;
    {
        // Committed before post runs, because post looks the row up through marks and opens a
        // transaction of its own.
        Transaction tx(db_);
        db_.exec(u"INSERT INTO companion_conversations (user_no, conversation_id, created_at) VALUES (?, ?, ?)"_s,
                 {userNo, id, clock_.wallMs()});
        tx.commit();
    }
    // The greeting counts as read: a new account starts without a badge.
    post(userNo, kAgentParticipant, u"Hi! I'm Zuvo, your own octopus. Ask me anything."_s, {}, false);
    db_.exec(u"UPDATE companion_conversations SET read_seq = last_seq WHERE user_no = ?"_s, {userNo});
    return id;
}

CompanionConversation::Marks CompanionConversation::marks(const QString &userNo) {
    auto q = db_.exec(u"SELECT conversation_id, last_seq, acked_seq, read_seq, cleared_before_seq,"
                      " notification_level, notification_version FROM companion_conversations WHERE user_no = ?"_s,
                      {userNo});
    if (!q.next())
        throw ApiError::notFound(u"No companion conversation."_s);
    return {q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong(),
            q.value(4).toLongLong(), q.value(5).toString(),  q.value(6).toLongLong()};
}

QJsonObject CompanionConversation::message(const QString &messageId) {
    auto q = db_.exec(u"SELECT message_id, conversation_id, conversation_seq, client_message_id, sender_participant_id,"
                      " text, server_received_at, notification_eligible FROM companion_messages WHERE message_id = ?"_s,
                      {messageId});
    if (!q.next())
        return {};
    QJsonObject m{{u"messageId"_s, q.value(0).toString()},
                  {u"conversationId"_s, q.value(1).toString()},
                  {u"conversationSeq"_s, q.value(2).toLongLong()},
                  {u"senderParticipantId"_s, q.value(4).toString()},
                  {u"messageType"_s, u"TEXT"_s},
                  {u"displayPayload"_s, QJsonObject{{u"text"_s, q.value(5).toString()}}},
                  {u"serverReceivedAt"_s, Messages::isoTime(q.value(6).toLongLong())},
                  {u"notificationEligible"_s, q.value(7).toBool()}};
    if (!q.value(3).isNull())
        m.insert(u"clientMessageId"_s, q.value(3).toString());
    return m;
}

QJsonObject CompanionConversation::summary(const QString &userNo) {
    ensure(userNo);
    const Marks m = marks(userNo);
    // Clearing leaves read_seq alone, so the larger mark decides. With read 3 and cleared 5,
    // counting starts at 6, and messages 4 and 5 no longer count as unread.
    const qint64 horizon = std::max(m.read, m.cleared);
    // The sender filter keeps the user's own messages from raising the badge.
    const qint64 unread =
        db_.scalar(u"SELECT COUNT(*) FROM companion_messages WHERE conversation_id = ? AND conversation_seq > ?"
                   " AND sender_participant_id = ?"_s,
                   {m.conversationId, horizon, kAgentParticipant})
            .toLongLong();
    QJsonObject s{{u"conversationId"_s, m.conversationId},
                  {u"conversationType"_s, u"BIG_OCTOPUS"_s},
                  {u"title"_s, u"Big Zuvo"_s},
                  {u"avatarKey"_s, u"big-octopus"_s},
                  {u"myParticipantId"_s, ownerOf(userNo)},
                  {u"participants"_s,
                   QJsonArray{QJsonObject{{u"participantId"_s, ownerOf(userNo)},
                                          {u"participantType"_s, u"NATURAL_USER"_s},
                                          {u"role"_s, u"OWNER"_s}},
                              QJsonObject{{u"participantId"_s, kAgentParticipant},
                                          {u"participantType"_s, u"AI_AGENT"_s},
                                          {u"role"_s, u"MEMBER"_s},
                                          {u"displayName"_s, u"Big Zuvo"_s}}}},
                  {u"unreadCount"_s, unread},
                  {u"lastReadSeq"_s, m.read},
                  {u"highWatermark"_s, m.lastSeq},
                  {u"clearedBeforeSeq"_s, m.cleared},
                  {u"notificationLevel"_s, m.level},
                  {u"settingsVersion"_s, m.version}};
    // An empty or fully cleared conversation yields no row, and both lastMessage keys are then
    // left out.
    auto last = db_.exec(u"SELECT text, server_received_at FROM companion_messages WHERE conversation_id = ?"
                         " AND conversation_seq > ? ORDER BY conversation_seq DESC LIMIT 1"_s,
                         {m.conversationId, m.cleared});
    if (last.next()) {
        s.insert(u"lastMessagePreview"_s, last.value(0).toString().left(200));
        s.insert(u"lastMessageAt"_s, Messages::isoTime(last.value(1).toLongLong()));
    }
    return s;
}

// Pages forwards from afterSeq or backwards from beforeSeq; afterSeq wins when both are given.
// Items come out in ascending order either way. One row beyond the limit is requested to learn
// whether more exist, and is dropped again.
QJsonObject CompanionConversation::page(const QString &userNo, const PageQuery &query) {
    ensure(userNo);
    const Marks m = marks(userNo);
    const int limit = std::clamp(query.limit, 1, kMaxPage);
    QStringList ids;
    bool hasMore = false;
    if (query.afterSeq) {
        // Starting from the larger of afterSeq and the cleared mark keeps an old cursor from
        // bringing cleared messages back.
        auto q = db_.exec(u"SELECT message_id FROM companion_messages WHERE conversation_id = ? AND conversation_seq > ?"
                          " ORDER BY conversation_seq ASC LIMIT ?"_s,
                          {m.conversationId, std::max(*query.afterSeq, m.cleared), limit + 1});
        while (q.next())
            ids.append(q.value(0).toString());
        // The extra row is the newest here, so it goes from the end. With messages 1 to 5,
        // afterSeq 1 and limit 2, the query finds 2, 3 and 4; the page keeps 2 and 3, and
        // nextAfterSeq is 3.
        hasMore = ids.size() > limit;
        if (hasMore)
            ids.removeLast();
    } else {
        // Without a cursor the bound is one past the newest message, which gives the latest page.
        // With messages 1 to 5 and limit 2, the query finds 5, 4 and 3; prepending turns them into
        // 3, 4, 5, and dropping the first leaves 4 and 5. nextBeforeSeq is 4, so the following
        // page ends at 3.
        const qint64 below = query.beforeSeq.value_or(m.lastSeq + 1);
        auto q = db_.exec(u"SELECT message_id FROM companion_messages WHERE conversation_id = ? AND conversation_seq > ?"
                          " AND conversation_seq < ? ORDER BY conversation_seq DESC LIMIT ?"_s,
                          {m.conversationId, m.cleared, below, limit + 1});
        while (q.next())
            ids.prepend(q.value(0).toString());
        hasMore = ids.size() > limit;
        if (hasMore)
            ids.removeFirst();
    }
    QJsonArray items;
    for (const QString &id : ids)
        items.append(message(id));
    QJsonObject page{{u"items"_s, items},
                     {u"hasMore"_s, hasMore},
                     {u"highWatermark"_s, m.lastSeq},
                     {u"clearedBeforeSeq"_s, m.cleared}};
    if (!items.isEmpty()) {
        const qint64 first = items.first().toObject().value(u"conversationSeq"_s).toInteger();
        const qint64 last = items.last().toObject().value(u"conversationSeq"_s).toInteger();
        // nextAfterSeq is given even when nothing more is waiting, so a client can carry on from
        // there later; nextBeforeSeq appears just when older messages remain.
        if (query.afterSeq)
            page.insert(u"nextAfterSeq"_s, last);
        else if (hasMore)
            page.insert(u"nextBeforeSeq"_s, first);
    }
    return page;
}

CompanionConversation::Posted CompanionConversation::post(const QString &userNo, const QString &senderParticipantId,
                                                          const QString &text, const QString &clientMessageId,
                                                          bool notificationEligible) {
    if (text.trimmed().isEmpty())
        throw ApiError::badRequest(u"The message is empty."_s);
    // Counts code points, so an emoji that QString holds as two units counts once. Exactly 4000 is
    // accepted.
    if (text.toUcs4().size() > kMaxTextCodePoints)
        throw ApiError::badRequest(u"The message is too long."_s);
    const Marks m = marks(userNo);
    Transaction tx(db_);
    // A client that sends the same clientMessageId again gets the first message back, even if the
    // text differs, and last_seq does not move. Messages without an id skip this check.
    if (!clientMessageId.isEmpty()) {
        const QVariant existing = db_.scalar(
            u"SELECT message_id FROM companion_messages WHERE conversation_id = ? AND client_message_id = ?"_s,
            {m.conversationId, clientMessageId});
        if (existing.isValid())
            return {message(existing.toString()), true};
    }
    // Raises the counter and reads it in one statement, inside the transaction that inserts the
    // message, so number and message are committed together.
    const qint64 seq = db_.scalar(u"UPDATE companion_conversations SET last_seq = last_seq + 1 WHERE user_no = ?"
                                  " RETURNING last_seq"_s,
                                  {userNo})
                           .toLongLong();
    const QString id = u"bom"_s + QString::number(db_.nextValue(u"companion_message"_s, 700001));
    // An empty client id is stored as NULL, and message leaves the key out for it.
    db_.exec(u"INSERT INTO companion_messages (message_id, conversation_id, conversation_seq, client_message_id,"
             " sender_participant_id, text, server_received_at, notification_eligible) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {id, m.conversationId, seq, clientMessageId.isEmpty() ? QVariant() : QVariant(clientMessageId),
              senderParticipantId, text, clock_.wallMs(), notificationEligible ? 1 : 0});
    tx.commit();
    return {message(id), false};
}

QJsonObject CompanionConversation::ack(const QString &userNo, qint64 seq) {
    const Marks m = marks(userNo);
    // The mark moves forwards and stops at the newest message: with acked 4 and last 7, a seq of 9
    // gives 7, and a seq of 2 leaves it at 4.
    const qint64 acked = std::max(m.acked, std::min(seq, m.lastSeq));
    db_.exec(u"UPDATE companion_conversations SET acked_seq = ? WHERE user_no = ?"_s, {acked, userNo});
    return watermarks(acked, m.read, m.cleared);
}

QJsonObject CompanionConversation::read(const QString &userNo, qint64 seq) {
    const Marks m = marks(userNo);
    const qint64 read = std::max(m.read, std::min(seq, m.lastSeq));
    db_.exec(u"UPDATE companion_conversations SET read_seq = ? WHERE user_no = ?"_s, {read, userNo});
    return watermarks(m.acked, read, m.cleared);
}

QJsonObject CompanionConversation::clear(const QString &userNo) {
    const Marks m = marks(userNo);
    // The mark is inclusive in spite of its name: queries ask for a seq greater than it, so the
    // message at last_seq is hidden too.
    db_.exec(u"UPDATE companion_conversations SET cleared_before_seq = last_seq WHERE user_no = ?"_s, {userNo});
    return watermarks(m.acked, m.read, m.lastSeq);
}

QJsonObject CompanionConversation::notificationSettings(const QString &userNo) {
    ensure(userNo);
    const Marks m = marks(userNo);
    return {{u"conversationId"_s, m.conversationId},
            {u"notificationSettings"_s, QJsonObject{{u"level"_s, m.level}, {u"version"_s, m.version}}}};
}

QJsonObject CompanionConversation::updateNotificationSettings(const QString &userNo, const QString &level,
                                                              qint64 expectedVersion) {
    if (level != u"ALL"_s && level != u"NONE"_s)
        throw ApiError::badRequest(u"level must be ALL or NONE."_s);
    const Marks m = marks(userNo);
    // The caller must name the version it last saw. If that is 3, the update stores 4, and another
    // client still sending 3 gets a 409 with the current settings to retry from. Setting the same
    // level again raises the version as well.
    if (expectedVersion != m.version)
        throw ApiError(409, 409, u"The setting changed meanwhile."_s, notificationSettings(userNo));
    db_.exec(u"UPDATE companion_conversations SET notification_level = ?, notification_version = ? WHERE user_no = ?"_s,
             {level, m.version + 1, userNo});
    return notificationSettings(userNo);
}

} // namespace plix::devserver
