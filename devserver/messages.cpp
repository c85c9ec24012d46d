/*
 * Stores conversation messages and builds the JSON records and events that clients receive. A
 * write takes the next sequence number from the conversation's row in the same transaction that
 * inserts the message, which keeps the counter and the rows in step. Changes to a stored message
 * end in record(), which reads the row again and adds the reactions, the quoted message as it is
 * now and the service's address. Live posts go on to the registered listeners after the commit,
 * while inserted seed data does not.
 */
#include "devserver/messages.h"

#include "core/time/clock.h"
#include "devserver/api_error.h"
#include "devserver/database.h"
#include "devserver/reaction_store.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace plix::devserver {

// QDateTime's own formatting was a good part of writing a long island list;
// the same text from the calendar arithmetic alone.
QString Messages::isoTime(qint64 ms) {
    using namespace std::chrono;
    // Flooring to the day, rather than truncating, keeps times before 1970 right: -1 ms falls on
    // 1969-12-31 and leaves 23:59:59.999, where truncation would give 1970-01-01 with a negative
    // remainder.
    const sys_time<milliseconds> at{milliseconds(ms)};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    if (date.year() < year(0) || date.year() > year(9999))
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
    const hh_mm_ss clock{at - day};
    char text[32];
    // With the year held to four digits by the test above, the text is 24 characters and a null.
    // For example, 1700000000123 becomes 2023-11-14T22:13:20.123Z.
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()), int(clock.subseconds().count()));
    return QString::fromLatin1(text);
}

Messages::Posted Messages::postText(const QString &conversationId, const QString &senderParticipantId,
                                    const QString &text, const QString &clientMessageId, qint64 atMs) {
    if (text.trimmed().isEmpty())
        throw ApiError::badRequest(u"The message is empty."_s);
    // The limit counts Unicode code points, not QChar units. An emoji outside the basic plane
    // takes two units but counts once, so 4000 of them pass although size() would say 8000.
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

// The repeat check, the sequence number, the insert and the reading of the record share one
// transaction, so the raised counter and the new row are committed together.
Messages::Posted Messages::post(const NewMessage &message) {
    Transaction tx(db_);
    if (!message.clientMessageId.isEmpty()) {
        const auto existing = db_.scalar(
            u"SELECT message_id FROM messages WHERE conversation_id = ? AND client_message_id = ?"_s,
            {message.conversationId, message.clientMessageId});
        // A repeat returns before a sequence number is taken and without telling the listeners. It
        // carries the stored message as it is now; the content of the new request is dropped.
        if (existing.isValid()) {
            Posted posted{record(existing.toString()), userMembers(message.conversationId), true};
            posted.record.insert(u"deduplicated"_s, true);
            return posted;
        }
    }
    // Raising and reading the counter in one statement ties the number to this message: last_seq 7
    // gives 8. An unknown conversation updates no row, and the missing value converts to 0, which
    // real numbers never are because last_seq starts at 0.
    const qint64 seq = db_.scalar(u"UPDATE conversations SET last_seq = last_seq + 1 WHERE conversation_id = ?"
                                  " RETURNING last_seq"_s,
                                  {message.conversationId})
                           .toLongLong();
    if (seq <= 0)
        throw ApiError::badRequest(u"Unknown conversation."_s);
    const QString messageId = u"m"_s + QString::number(db_.nextValue(u"message"_s, 500001));
    // Absent ids are stored as NULL, not as empty text. The unique index would take two empty
    // client ids in one conversation for the same id, and record() decides by NULL which fields to
    // leave out.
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
    // The test that chose the current time above also decides who is told: a positive atMs is
    // back-dated and stays silent. Listeners run on the calling thread after the commit, before
    // the caller gets its answer.
    if (message.atMs <= 0) {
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

// Supplies the recipients of a post. Participants without a user number are left out, including
// those that revoke() has detached.
QStringList Messages::userMembers(const QString &conversationId) {
    QStringList out;
    auto query = db_.exec(u"SELECT user_no FROM participants WHERE conversation_id = ? AND user_no IS NOT NULL"_s,
                          {conversationId});
    while (query.next())
        out.append(query.value(0).toString());
    return out;
}

namespace {

// The service's own files in a payload become addresses of the service.
QJsonValue withOrigin(const QJsonValue &value, const QString &origin) {
    // Only strings that begin with /static/ are changed. Nested objects are walked to any depth,
    // while arrays and other values come back as they are.
    if (value.isString() && value.toString().startsWith(u"/static/"_s))
        return origin + value.toString();
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = withOrigin(it.value(), origin);
        return object;
    }
    return value;
}

} // namespace

// Reads the row afresh, so a method that calls it after an update returns what is now stored. The
// column numbers below follow the order of the SELECT list and must change with it.
QJsonObject Messages::record(const QString &messageId) {
    auto query = db_.exec(u"SELECT message_id, client_message_id, conversation_id, conversation_seq,"
                          " sender_participant_id, message_type, current_version, display_status, display_payload,"
                          " display_text_preview, server_received_at, quoted_message_id, recalled_at,"
                          " reaction_version, reactions"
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
        {u"displayPayload"_s,
         withOrigin(QJsonDocument::fromJson(query.value(8).toString().toUtf8()).object(), serviceOrigin_)},
        {u"displayTextPreview"_s, query.value(9).toString()},
        {u"serverReceivedAt"_s, isoTime(query.value(10).toLongLong())},
    };
    // Reactions people made are the store's; a test's pushed set stands until
    // someone reacts.
    const qint64 reacted = ReactionStore::version(db_, messageId);
    const qint64 pushed = query.value(13).toLongLong();
    // The higher version is reported, and on a tie the store's list wins. With the store at 2 and
    // nothing pushed, the store's list shows at version 2; setReactions() then makes the pushed
    // version 3, and the pushed list shows at 3. With both at 0 the reactions column is still
    // NULL, which parses to an empty array.
    record.insert(u"reactionVersion"_s, std::max(reacted, pushed));
    record.insert(u"reactions"_s, reacted >= pushed && reacted > 0
                                      ? ReactionStore::reactions(db_, messageId)
                                      : QJsonDocument::fromJson(query.value(14).toString().toUtf8()).array());
    if (!query.value(1).isNull())
        record.insert(u"clientMessageId"_s, query.value(1).toString());
    if (!query.value(4).isNull())
        record.insert(u"senderParticipantId"_s, query.value(4).toString());
    // The quote is looked up at each read, so an edit or recall of the quoted message shows in
    // later records. quotedView() does not follow a quote inside the quoted message, so a chain of
    // replies does not recurse.
    if (!query.value(11).isNull()) {
        record.insert(u"quotedMessageId"_s, query.value(11).toString());
        record.insert(u"quotedMessage"_s, quotedView(query.value(11).toString()));
    }
    if (!query.value(12).isNull())
        record.insert(u"recalledAt"_s, isoTime(query.value(12).toLongLong()));
    return record;
}

// The left joins keep the message when it has no sender or the sender has no user. The name is the
// participant's display name, else the user's nickname, and is left out when both are NULL.
QJsonObject Messages::quotedView(const QString &messageId) {
    auto query = db_.exec(u"SELECT m.current_version, m.conversation_seq, m.sender_participant_id, m.message_type,"
                          " m.display_status, m.display_text_preview, COALESCE(p.display_name, u.nickname)"
                          " FROM messages m LEFT JOIN participants p ON p.participant_id = m.sender_participant_id"
                          " LEFT JOIN users u ON u.user_no = p.user_no WHERE m.message_id = ?"_s,
                          {messageId});
    if (!query.next())
        return {{u"messageId"_s, messageId}, {u"quoteState"_s, u"UNAVAILABLE"_s}};
    const QString status = query.value(4).toString();
    const bool available = status == u"NORMAL"_s || status == u"EDITED"_s;
    QJsonObject view{{u"messageId"_s, messageId},
                     {u"currentVersion"_s, query.value(0).toLongLong()},
                     {u"conversationSeq"_s, query.value(1).toLongLong()},
                     {u"messageType"_s, query.value(3).toString()},
                     {u"sourceDisplayStatus"_s, status},
                     {u"quoteState"_s, available               ? u"AVAILABLE"_s
                                       : status == u"RECALLED"_s ? u"RECALLED"_s
                                                                 : u"UNAVAILABLE"_s}};
    if (!query.value(2).isNull())
        view.insert(u"senderParticipantId"_s, query.value(2).toString());
    if (!query.value(6).isNull())
        view.insert(u"senderDisplayName"_s, query.value(6).toString());
    // Unsent or removed, a quote keeps nothing of what was said.
    if (available)
        view.insert(u"contentPreview"_s, query.value(5).toString());
    return view;
}

// Takes the sequence and the id as post() does, but without the repeat check and the listeners,
// and the caller may choose the display status.
qint64 Messages::insert(const NewMessage &message) {
    Transaction tx(db_);
    const qint64 seq = db_.scalar(u"UPDATE conversations SET last_seq = last_seq + 1 WHERE conversation_id = ?"
                                  " RETURNING last_seq"_s,
                                  {message.conversationId})
                           .toLongLong();
    if (seq <= 0)
        throw ApiError::badRequest(u"Unknown conversation."_s);
    const QString messageId = u"m"_s + QString::number(db_.nextValue(u"message"_s, 500001));
    db_.exec(u"INSERT INTO messages (message_id, conversation_id, conversation_seq, sender_participant_id,"
             " message_type, display_payload, display_text_preview, server_received_at, display_status)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {messageId, message.conversationId, seq,
              message.senderParticipantId.isEmpty() ? QVariant() : QVariant(message.senderParticipantId),
              message.messageType,
              QString::fromUtf8(QJsonDocument(message.payload).toJson(QJsonDocument::Compact)), message.preview,
              message.atMs > 0 ? message.atMs : clock_.wallMs(), message.displayStatus});
    tx.commit();
    return seq;
}

// Works out the block of sequence numbers and ids first, writes the rows in chunks and moves
// last_seq once at the end, all in one transaction. With last_seq 7 and 250 texts, the rows get 8
// to 257 in statements of 100, 100 and 50.
QList<qint64> Messages::insertTexts(const QString &conversationId, const QList<SeedText> &texts) {
    QList<qint64> seqs;
    if (texts.isEmpty())
        return seqs;
    Transaction tx(db_);
    const qint64 count = texts.size();
    const qint64 firstSeq =
        db_.scalar(u"SELECT last_seq FROM conversations WHERE conversation_id = ?"_s, {conversationId}).toLongLong() + 1;
    // The message ids nextValue would have handed out, taken in one step.
    db_.exec(u"INSERT INTO counters (name, value) VALUES ('message', ?) ON CONFLICT (name) DO UPDATE SET value = value + ?"_s,
             {500000 + count, count});
    // The counter holds the last id given out. Without a counter row, 3 texts set it to 500003, so
    // the first id is 500003 - 3 + 1 = 500001. A counter at 500010 moves to 500013, and the first
    // id is 500011.
    const qint64 firstId = db_.scalar(u"SELECT value FROM counters WHERE name = 'message'"_s).toLongLong() - count + 1;
    // Each row has seven binds, so a statement has at most 700, under the default limit of 999 in
    // older SQLite builds.
    constexpr qsizetype kRowsPerStatement = 100;
    for (qsizetype start = 0; start < count; start += kRowsPerStatement) {
        const qsizetype end = std::min<qsizetype>(count, start + kRowsPerStatement);
        QString sql = u"INSERT INTO messages (message_id, conversation_id, conversation_seq, sender_participant_id,"
                      " message_type, display_payload, display_text_preview, server_received_at) VALUES "_s;
        QVariantList binds;
        for (qsizetype i = start; i < end; ++i) {
            const SeedText &t = texts[i];
            sql += (i == start ? u"(?, ?, ?, ?, 'TEXT', ?, ?, ?)"_s : u", (?, ?, ?, ?, 'TEXT', ?, ?, ?)"_s);
            binds << u"m"_s + QString::number(firstId + i) << conversationId << firstSeq + i << t.senderParticipantId
                  << QString::fromUtf8(QJsonDocument(QJsonObject{{u"text"_s, t.text}}).toJson(QJsonDocument::Compact))
                  << t.text.left(200) << (t.atMs > 0 ? t.atMs : clock_.wallMs());
            seqs << firstSeq + i;
        }
        db_.exec(sql, binds);
    }
    db_.exec(u"UPDATE conversations SET last_seq = ? WHERE conversation_id = ?"_s, {firstSeq + count - 1, conversationId});
    tx.commit();
    return seqs;
}

// Replaces the whole payload with the text. The status condition keeps a recalled message from
// coming back: no row changes, the version stays, and the record is returned as it stands.
// Emptiness and length are not checked here.
QJsonObject Messages::editText(const QString &messageId, const QString &text) {
    const QJsonObject payload{{u"text"_s, text}};
    db_.exec(u"UPDATE messages SET display_payload = ?, display_text_preview = ?, current_version = current_version + 1,"
             " display_status = 'EDITED' WHERE message_id = ? AND display_status IN ('NORMAL', 'EDITED')"_s,
             {QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)), text.left(200), messageId});
    return record(messageId);
}

// Clears the payload and the preview in the row itself, so later records and quotes have no
// content to show. A second call matches no row and does not raise the version again.
QJsonObject Messages::recall(const QString &messageId) {
    db_.exec(u"UPDATE messages SET display_payload = '{}', display_text_preview = '',"
             " current_version = current_version + 1, display_status = 'RECALLED'"
             " WHERE message_id = ? AND display_status IN ('NORMAL', 'EDITED')"_s,
             {messageId});
    return record(messageId);
}

// Goes one above the higher version because record() gives ties to the store: pushed 1 and store 4
// make 5. MAX with two arguments is SQLite's scalar function, not the aggregate.
QJsonObject Messages::setReactions(const QString &messageId, const QJsonArray &reactions) {
    // Newer than anything the reaction store holds, so the pushed set shows.
    db_.exec(u"UPDATE messages SET reactions = ?, reaction_version = MAX(reaction_version, ?) + 1 WHERE message_id = ?"_s,
             {QString::fromUtf8(QJsonDocument(reactions).toJson(QJsonDocument::Compact)),
              ReactionStore::version(db_, messageId), messageId});
    return record(messageId);
}

// Changes nothing and returns an empty object unless the payload has an image with a mediaId. That
// also covers a message recalled while its image was pending, since recall() leaves an empty
// payload.
QJsonObject Messages::makeImageReady(const QString &messageId, const QString &url) {
    QJsonObject current = record(messageId);
    QJsonObject payload = current.value(u"displayPayload"_s).toObject();
    QJsonObject image = payload.value(u"image"_s).toObject();
    if (current.isEmpty() || !image.contains(u"mediaId"_s))
        return {};
    image.insert(u"state"_s, u"ready"_s);
    // A missing revision counts as 0 and becomes 1. The message's own current_version is not
    // raised.
    image.insert(u"mediaRevision"_s, image.value(u"mediaRevision"_s).toInteger() + 1);
    image.insert(u"url"_s, url);
    payload.insert(u"image"_s, image);
    db_.exec(u"UPDATE messages SET display_payload = ? WHERE message_id = ?"_s,
             {QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)), messageId});
    return record(messageId);
}

// Covers every conversation of the island, not just the one given. Participant and seat rows stay
// and only lose their user number, so messages already sent still have a sender row to refer to.
void Messages::revoke(const QString &conversationId, const QString &userNo) {
    Transaction tx(db_);
    const QVariant spaceNo =
        db_.scalar(u"SELECT space_no FROM conversations WHERE conversation_id = ?"_s, {conversationId});
    auto conversations = db_.exec(u"SELECT conversation_id FROM conversations WHERE space_no = ?"_s, {spaceNo});
    QStringList ids;
    while (conversations.next())
        ids << conversations.value(0).toString();
    for (const QString &id : std::as_const(ids)) {
        // OR IGNORE allows the same user to be revoked twice despite the primary key. This entry
        // is what wasRevoked() finds, since the cleared participant row no longer names the user.
        db_.exec(u"INSERT OR IGNORE INTO revoked_access (conversation_id, user_no) VALUES (?, ?)"_s, {id, userNo});
        db_.exec(u"UPDATE participants SET user_no = NULL WHERE conversation_id = ? AND user_no = ?"_s, {id, userNo});
    }
    db_.exec(u"UPDATE space_seats SET user_no = NULL WHERE space_no = ? AND user_no = ?"_s, {spaceNo, userNo});
    tx.commit();
}

bool Messages::wasRevoked(const QString &conversationId, const QString &userNo) {
    return db_.scalar(u"SELECT 1 FROM revoked_access WHERE conversation_id = ? AND user_no = ?"_s,
                      {conversationId, userNo})
        .isValid();
}

QJsonObject Messages::outboxEvent(const QString &eventType, const QJsonObject &record) {
    return conversationEvent(eventType, record.value(u"conversationId"_s).toString(),
                             QJsonObject{{u"message"_s, record}});
}

// Takes a new event number from the counter on each call, so building an event writes to the
// database, and building the same one twice gives two different event ids.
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
