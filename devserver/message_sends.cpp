/*
 * Checks, stores, unsends and hides messages on behalf of a user, refusing with an ApiError.
 * send() passes the whole batch through check(), which turns each request into a NewMessage, and
 * only then posts the results in one transaction, collecting what is to be announced and which
 * images still need processing. recall() changes the message itself, while deleteForMe() only
 * records a deletion for the caller's participant. Each of these paths requires that the caller is
 * a member of the conversation and owns the endpoint named in the request.
 */
#include "devserver/message_sends.h"

#include "core/time/clock.h"
#include "devserver/api_error.h"
#include "devserver/database.h"
#include "devserver/json_input.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// Ties a messageType to the schema it must be sent with and to the payload key that holds its
// content. Neither can be derived from the type: VOICE goes with text.voice.v1 and "audio".
struct Kind {
    const char16_t *type;
    const char16_t *schema;
    const char16_t *payloadKey;
};
constexpr Kind kKinds[] = {
    {u"TEXT", u"text.v1", u"text"},         {u"IMAGE", u"image.v1", u"image"},
    {u"VIDEO", u"video.v1", u"video"},      {u"VOICE", u"text.voice.v1", u"audio"},
    {u"STICKER", u"sticker.v1", u"sticker"},
};

const Kind *kindOf(const QString &type) {
    for (const Kind &kind : kKinds) {
        if (type == QStringView(kind.type))
            return &kind;
    }
    return nullptr;
}

ApiError islandError(int code, const QString &message) {
    return ApiError(400, code, message);
}

// The capability a message needs, as islands list them.
QString capabilityFor(const QString &type, const QJsonObject &payload) {
    // IMAGE needs "image" and VOICE needs "voice". A sticker depends on its source: RANDOM adds
    // its kind after "random_sticker.", CUSTOM needs "custom_sticker", and any other source, even
    // a missing one, counts as built in.
    if (type == u"TEXT")
        return u"text"_s;
    if (type == u"STICKER") {
        const QJsonObject sticker = payload.value(u"sticker"_s).toObject();
        const QString source = sticker.value(u"source"_s).toString();
        if (source == u"RANDOM")
            return u"random_sticker."_s + sticker.value(u"kind"_s).toString();
        return source == u"CUSTOM" ? u"custom_sticker"_s : u"builtin_sticker"_s;
    }
    return type.toLower();
}

} // namespace

void MessageSends::requireEndpoint(const QString &userNo, const QString &endpointId) {
    // Id and owner are matched in one query, so another user's endpoint gets the same answer as
    // one that does not exist.
    if (!db_.scalar(u"SELECT 1 FROM im_endpoints WHERE endpoint_id = ? AND user_no = ?"_s, {endpointId, userNo})
             .isValid())
        throw ApiError::badRequest(u"Unknown sender endpoint."_s);
}

// Returns the caller's participant id in this conversation, which the callers compare with the
// sender or store with a deletion.
QString MessageSends::requireSender(const QString &conversationId, const QString &userNo) {
    const QString mine = messages_.participantOfUser(conversationId, userNo);
    if (mine.isEmpty())
        throw ApiError::forbidden(u"Not a member of the conversation."_s);
    return mine;
}

std::optional<QStringList> MessageSends::capabilities(const QString &conversationId) {
    const QVariant listed = db_.scalar(u"SELECT s.capabilities FROM conversations c JOIN spaces s"
                                       " ON s.space_no = c.space_no WHERE c.conversation_id = ?"_s,
                                       {conversationId});
    // No value means no limits: the join found no space for the conversation, or its capabilities
    // are null. An empty list is different and allows nothing.
    if (!listed.isValid() || listed.isNull())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &name : QJsonDocument::fromJson(listed.toString().toUtf8()).array())
        out << name.toString();
    return out;
}

// Writes nothing to the database, so send() can run it over a whole batch first. Membership is
// settled before the other fields are looked at, and kind is tested for null before its schema is
// read.
Messages::NewMessage MessageSends::check(const QString &userNo, const QJsonObject &message) {
    static const QRegularExpression idShape(u"^[A-Za-z0-9_-]{1,64}$"_s);
    Messages::NewMessage out;
    out.conversationId = input::requireString(message, u"conversationId"_s);
    const QString mine = requireSender(out.conversationId, userNo);
    out.senderParticipantId = input::requireString(message, u"senderParticipantId"_s);
    // The participant id in the request must equal the one looked up, so a member cannot send
    // under another member's id.
    if (out.senderParticipantId != mine)
        throw ApiError::forbidden(u"senderParticipantId is not the caller's participant."_s);
    requireEndpoint(userNo, input::requireString(message, u"senderEndpointId"_s));
    out.clientMessageId = input::requireString(message, u"clientMessageId"_s);
    if (!idShape.match(out.clientMessageId).hasMatch())
        throw ApiError::badRequest(u"Field clientMessageId is not a client message id."_s);
    out.messageType = input::requireString(message, u"messageType"_s);
    const Kind *kind = kindOf(out.messageType);
    if (!kind || input::requireString(message, u"payloadSchema"_s) != QStringView(kind->schema))
        throw ApiError::badRequest(u"Unknown messageType or payloadSchema."_s);
    const QJsonValue payload = message.value(u"payload"_s);
    const QString key = QString::fromUtf16(kind->payloadKey);
    // Only TEXT holds a plain string, as in {"text": "hi"}; the other types hold an object, as in
    // {"image": {...}}.
    if (!payload.isObject() || (key == u"text" ? !payload[key].isString() : !payload[key].isObject()))
        throw ApiError::badRequest(u"Field payload does not fit the messageType."_s);
    out.payload = payload.toObject();
    // A missing quotedMessageId and an empty one both mean that nothing is quoted.
    out.quotedMessageId = input::optionalString(message, u"quotedMessageId"_s).value_or(QString());
    if (!out.quotedMessageId.isEmpty()
        && !db_.scalar(u"SELECT 1 FROM messages WHERE message_id = ? AND conversation_id = ?"_s,
                       {out.quotedMessageId, out.conversationId})
                .isValid())
        throw ApiError::badRequest(u"The quoted message is not in the conversation."_s);

    const auto listed = capabilities(out.conversationId);
    const auto allowed = [&](const QString &capability) { return !listed || listed->contains(capability); };
    // A quote needs its own capability on top of the one for the type: a quoting text needs both
    // "text" and "quote".
    if (!allowed(capabilityFor(out.messageType, out.payload)) || (!out.quotedMessageId.isEmpty() && !allowed(u"quote"_s)))
        throw islandError(kIslandUnsupported, u"This island doesn't support this yet."_s);
    if (out.messageType == u"TEXT") {
        const QString text = out.payload.value(u"text"_s).toString();
        if (text.trimmed().isEmpty())
            throw ApiError::badRequest(u"The message is empty."_s);
        // Counted in code points: an emoji outside the basic plane takes two units in a QString
        // but counts once here.
        if (text.toUcs4().size() > Messages::kMaxTextCodePoints) {
            // The limit is the same everywhere; only islands with a capability list answer with
            // their own error code.
            if (listed)
                throw islandError(kIslandTextTooLong, u"This message is too long."_s);
            throw ApiError::badRequest(u"The message is too long."_s);
        }
        out.preview = text.left(200);
    } else {
        // As the seeded media messages read in the conversation list.
        out.preview = u"["_s + out.messageType.toLower() + u"]"_s;
    }
    if (out.messageType == u"IMAGE") {
        // An image from storage is the service's to process: it is stored
        // pending (no address yet) and made ready shortly after.
        QJsonObject image = out.payload.value(u"image"_s).toObject();
        // An image that already has a mediaId is left as it came.
        if (image.contains(u"objectKey"_s) && !image.contains(u"mediaId"_s)) {
            image.remove(u"url"_s);
            // Derived from the client message id, so a repeated request gets the same media id:
            // "abc" gives "media-abc".
            image.insert(u"mediaId"_s, u"media-"_s + out.clientMessageId);
            image.insert(u"mediaRevision"_s, 1);
            image.insert(u"state"_s, u"pending"_s);
            out.payload.insert(u"image"_s, image);
        }
    } else if (out.messageType == u"STICKER") {
        // This is a copy and has to be put back into the payload below. The upper end of
        // bounded(1, 7) is excluded, so the result is 1 to 6.
        QJsonObject sticker = out.payload.value(u"sticker"_s).toObject();
        // The service throws the dice (or picks the food) and answers the whole sticker.
        if (sticker.value(u"source"_s).toString() == u"RANDOM" && !sticker.contains(u"result"_s))
            sticker.insert(u"result"_s, int(QRandomGenerator::global()->bounded(1, 7)));
        out.payload.insert(u"sticker"_s, sticker);
    }
    return out;
}

MessageSends::Sent MessageSends::send(const QString &userNo, const QList<QJsonObject> &messages) {
    if (messages.isEmpty() || messages.size() > kMaxBatchItems)
        throw ApiError::badRequest(u"Send 1 to 100 messages."_s);
    // All messages are checked before the first is posted, so one bad message refuses the batch
    // with nothing stored. The list keeps the order of the request, which the loop below relies on
    // when it reads both by the same index.
    QList<Messages::NewMessage> checked;
    for (const QJsonObject &message : messages)
        checked << check(userNo, message);
    Sent sent;
    Transaction tx(db_);
    for (qsizetype i = 0; i < checked.size(); ++i) {
        const Messages::NewMessage &message = checked.at(i);
        Messages::Posted posted = messages_.post(message);
        // Duplicates are included, so the answer has one record for each message in the request,
        // in the same order.
        sent.records.append(posted.record);
        // A message that was stored before is neither announced nor processed a second time.
        if (!posted.duplicate) {
            sent.announced << posted.record;
            sent.recipients << posted.recipients;
            const QJsonObject image = message.payload.value(u"image"_s).toObject();
            // The address comes from the original request, because check() has removed it from the
            // payload of a pending image.
            if (image.value(u"state"_s) == u"pending"_s)
                sent.processing << std::pair{posted.record.value(u"messageId"_s).toString(),
                                             messages.at(i).value(u"payload"_s)[u"image"_s][u"url"_s].toString()};
        }
    }
    tx.commit();
    return sent;
}

MessageSends::Recalled MessageSends::recall(const QString &userNo, const QString &messageId,
                                            const QString &operatorEndpointId) {
    // The request names only the message, so the conversation for the membership check comes from
    // its row.
    auto row = db_.exec(u"SELECT conversation_id, sender_participant_id, display_status, server_received_at"
                        " FROM messages WHERE message_id = ?"_s,
                        {messageId});
    if (!row.next())
        throw ApiError::notFound(u"No such message."_s);
    const QString conversationId = row.value(0).toString();
    const QString mine = requireSender(conversationId, userNo);
    requireEndpoint(userNo, operatorEndpointId);
    if (row.value(1).toString() != mine)
        throw ApiError::forbidden(u"Only the sender can unsend a message."_s);
    if (const auto listed = capabilities(conversationId); listed && !listed->contains(u"recall"_s))
        throw islandError(kIslandUnsupported, u"This island doesn't support this yet."_s);
    // An unsent message has the status RECALLED, so a second attempt is refused here.
    const QString status = row.value(2).toString();
    if (status != u"NORMAL" && status != u"EDITED")
        throw ApiError::badRequest(u"The message can't be unsent."_s);
    const qint64 now = clock_.wallMs();
    // The comparison is strict: a message exactly kRecallWindowMs old can still be unsent.
    if (now - row.value(3).toLongLong() > kRecallWindowMs)
        throw ApiError(400, kRecallExpired, u"Messages older than 2 minutes can't be unsent."_s);
    // The row stays, with its payload and preview emptied and its version raised by one.
    db_.exec(u"UPDATE messages SET display_status = 'RECALLED', current_version = current_version + 1,"
             " recalled_at = ?, display_payload = '{}', display_text_preview = '' WHERE message_id = ?"_s,
             {now, messageId});
    // The record is read after the update, so it shows the unsent state.
    return {messages_.record(messageId), messages_.userMembers(conversationId)};
}

QStringList MessageSends::deleteForMe(const QString &userNo, const QJsonObject &request) {
    const QString conversationId = input::requireString(request, u"conversationId"_s);
    const QString mine = requireSender(conversationId, userNo);
    requireEndpoint(userNo, input::requireString(request, u"operatorEndpointId"_s));
    const QJsonValue ids = request.value(u"messageIds"_s);
    // The limit applies to the list as sent, repeated ids included.
    if (!ids.isArray() || ids.toArray().isEmpty() || ids.toArray().size() > kMaxBatchItems)
        throw ApiError::badRequest(u"Field messageIds must list 1 to 100 ids."_s);
    QStringList deleted;
    Transaction tx(db_);
    for (const QJsonValue &id : ids.toArray()) {
        // A value that is not a string reads as empty. Empty, repeated and unknown ids are skipped
        // rather than refused: ["a", "a", 7] returns ["a"] when "a" is in the conversation.
        const QString messageId = id.toString();
        if (messageId.isEmpty() || deleted.contains(messageId)
            || !db_.scalar(u"SELECT 1 FROM messages WHERE message_id = ? AND conversation_id = ?"_s,
                           {messageId, conversationId})
                    .isValid())
            continue;
        db_.exec(u"INSERT OR IGNORE INTO message_deletions (participant_id, message_id, deleted_at)"
                 " VALUES (?, ?, ?)"_s,
                 {mine, messageId, clock_.wallMs()});
        // Reported whether or not the insert added a row, so repeating the request gives the same
        // answer.
        deleted << messageId;
    }
    tx.commit();
    return deleted;
}

} // namespace plix::devserver
