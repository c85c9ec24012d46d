#include "devserver/messages.h"

#include "core/time/clock.h"
#include "devserver/api_error.h"
#include "devserver/database.h"
#include "devserver/reaction_store.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace plix::devserver {

QString Messages::isoTime(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

Messages::Posted Messages::postText(const QString &conversationId, const QString &senderParticipantId,
                                    const QString &text, const QString &clientMessageId, qint64 atMs) {
    if (text.trimmed().isEmpty())
        throw ApiError::badRequest(u"The message is empty."_s);
    if (text.toUcs4().size() > kMaxTextCodePoints)
        throw ApiError::badRequest(u"The message is too long."_s);
    return post({.conversationId = conversationId,
                 .senderParticipantId = senderParticipantId,
                 .messageType = u"TEXT"_s,
                 .payload = QJsonObject{{u"text"_s, text}},
                 .preview = text.left(200),
                 .clientMessageId = clientMessageId,
                 .quotedMessageId = {},
                 .atMs = atMs});
}

Messages::Posted Messages::post(const NewMessage &message) {
    Transaction tx(db_);
    if (!message.clientMessageId.isEmpty()) {
        const auto existing = db_.scalar(
            u"SELECT message_id FROM messages WHERE conversation_id = ? AND client_message_id = ?"_s,
            {message.conversationId, message.clientMessageId});
        if (existing.isValid()) {
            Posted posted{record(existing.toString()), userMembers(message.conversationId), true};
            posted.record.insert(u"deduplicated"_s, true);
            return posted;
        }
    }
    const qint64 seq = db_.scalar(u"UPDATE conversations SET last_seq = last_seq + 1 WHERE conversation_id = ?"
                                  " RETURNING last_seq"_s,
                                  {message.conversationId})
                           .toLongLong();
    if (seq <= 0)
        throw ApiError::badRequest(u"Unknown conversation."_s);
    const QString messageId = u"m"_s + QString::number(db_.nextValue(u"message"_s, 500001));
    const auto optional = [](const QString &value) { return value.isEmpty() ? QVariant() : QVariant(value); };
    db_.exec(u"INSERT INTO messages (message_id, conversation_id, conversation_seq, client_message_id,"
             " sender_participant_id, message_type, display_payload, display_text_preview, server_received_at,"
             " quoted_message_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {messageId, message.conversationId, seq, optional(message.clientMessageId), message.senderParticipantId,
              message.messageType,
              QString::fromUtf8(QJsonDocument(message.payload).toJson(QJsonDocument::Compact)), message.preview,
              message.atMs > 0 ? message.atMs : clock_.wallMs(), optional(message.quotedMessageId)});
    Posted posted{record(messageId), userMembers(message.conversationId), false};
    tx.commit();
    if (atMs <= 0) {
        for (const auto &listener : listeners_)
            listener(posted);
    }
    return posted;
}

bool Messages::conversationExists(const QString &conversationId) {
    return db_.scalar(u"SELECT 1 FROM conversations WHERE conversation_id = ?"_s, {conversationId}).isValid();
}

QString Messages::participantOfUser(const QString &conversationId, const QString &userNo) {
    return db_.scalar(u"SELECT participant_id FROM participants WHERE conversation_id = ? AND user_no = ?"_s,
                      {conversationId, userNo})
        .toString();
}

bool Messages::participantExists(const QString &conversationId, const QString &participantId) {
    return db_.scalar(u"SELECT 1 FROM participants WHERE conversation_id = ? AND participant_id = ?"_s,
                      {conversationId, participantId})
        .isValid();
}

QStringList Messages::userMembers(const QString &conversationId) {
    QStringList out;
    auto query = db_.exec(u"SELECT user_no FROM participants WHERE conversation_id = ? AND user_no IS NOT NULL"_s,
                          {conversationId});
    while (query.next())
        out.append(query.value(0).toString());
    return out;
}

QJsonObject Messages::record(const QString &messageId) {
    auto query = db_.exec(u"SELECT message_id, client_message_id, conversation_id, conversation_seq,"
                          " sender_participant_id, message_type, current_version, display_status, display_payload,"
                          " display_text_preview, server_received_at, quoted_message_id, recalled_at"
                          " FROM messages WHERE message_id = ?"_s,
                          {messageId});
    if (!query.next())
        return {};
    QJsonObject record{
        {u"messageId"_s, query.value(0).toString()},
        {u"conversationId"_s, query.value(2).toString()},
        {u"conversationSeq"_s, query.value(3).toLongLong()},
        {u"messageType"_s, query.value(5).toString()},
        {u"currentVersion"_s, query.value(6).toLongLong()},
        {u"displayStatus"_s, query.value(7).toString()},
        {u"displayPayload"_s, QJsonDocument::fromJson(query.value(8).toString().toUtf8()).object()},
        {u"displayTextPreview"_s, query.value(9).toString()},
        {u"serverReceivedAt"_s, isoTime(query.value(10).toLongLong())},
        {u"reactionVersion"_s, ReactionStore::version(db_, messageId)},
        {u"reactions"_s, ReactionStore::reactions(db_, messageId)},
    };
    if (!query.value(1).isNull())
        record.insert(u"clientMessageId"_s, query.value(1).toString());
    if (!query.value(4).isNull())
        record.insert(u"senderParticipantId"_s, query.value(4).toString());
    if (!query.value(11).isNull())
        record.insert(u"quotedMessageId"_s, query.value(11).toString());
    if (!query.value(12).isNull())
        record.insert(u"recalledAt"_s, isoTime(query.value(12).toLongLong()));
    return record;
}

QJsonObject Messages::outboxEvent(const QString &eventType, const QJsonObject &record) {
    return conversationEvent(eventType, record.value(u"conversationId"_s).toString(),
                             QJsonObject{{u"message"_s, record}});
}

QJsonObject Messages::conversationEvent(const QString &eventType, const QString &conversationId,
                                        const QJsonObject &payload) {
    return QJsonObject{
        {u"eventId"_s, u"ev"_s + QString::number(db_.nextValue(u"event"_s, 1))},
        {u"aggregateType"_s, u"CONVERSATION"_s},
        {u"aggregateId"_s, conversationId},
        {u"conversationId"_s, conversationId},
        {u"eventType"_s, eventType},
        {u"eventVersion"_s, 1},
        {u"occurredAt"_s, isoTime(clock_.wallMs())},
        {u"payload"_s, payload},
    };
}

} // namespace plix::devserver
