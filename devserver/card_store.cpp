/*
 * Stores the cards of messages in the cards table and mirrors them into the message's
 * display_payload under attachedCard, so both have to change together. attach creates the row; act
 * and update load it with row, alter the copy, then run save, cardOf and refreshPayload in that
 * order. act also records its answer in card_ops under the opId. The deps that act and update hand
 * back are for the caller to announce.
 */
#include "devserver/card_store.h"

#include "devserver/api_error.h"
#include "devserver/database.h"
#include "devserver/messages.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QUuid>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

QString compact(const QJsonValue &value) {
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

QJsonObject code(const QString &name) {
    return QJsonObject{{u"code"_s, name}};
}

bool isUuid(const QString &text) {
    // The length check admits the 36-character form with hyphens and turns away the 38-character
    // form in braces, which fromString would accept. Text that does not parse comes back as a null
    // UUID.
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

} // namespace

void CardStore::attach(const QString &messageId, DemoCardKind kind, const QJsonObject &data, const QStringList &deps,
                       Announce announce, std::optional<qint64> validUntilMs) {
    const QString conversationId =
        db_.scalar(u"SELECT conversation_id FROM messages WHERE message_id = ?"_s, {messageId}).toString();
    if (conversationId.isEmpty())
        throw ApiError::badRequest(u"Unknown message."_s);
    Row card{kind, data, deps, validUntilMs, announce == Announce::Hidden};
    // Inserts the row with placeholder values because save is an UPDATE and needs a row to exist.
    // deferred is written here and not by save, so later changes to the card leave it as it was.
    db_.exec(u"INSERT OR REPLACE INTO cards (message_id, conversation_id, kind, data, deps, valid_until, hidden,"
             " deferred) VALUES (?, ?, ?, '{}', '[]', NULL, 0, ?)"_s,
             {messageId, conversationId, cardKindName(kind), announce == Announce::Deferred ? 1 : 0});
    save(messageId, card);
    QJsonObject announced = cardOf(card);
    if (announce == Announce::Deferred)
        announced = QJsonObject{{u"data"_s, QJsonValue::Null}, {u"layout"_s, QJsonObject{{u"noteRow"_s, true}}}};
    auto query = db_.exec(u"SELECT display_payload FROM messages WHERE message_id = ?"_s, {messageId});
    query.next();
    QJsonObject payload = QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
    payload.insert(u"attachedCard"_s, announced);
    db_.exec(u"UPDATE messages SET display_payload = ? WHERE message_id = ?"_s, {compact(payload), messageId});
}

bool CardStore::has(const QString &messageId) {
    return db_.scalar(u"SELECT 1 FROM cards WHERE message_id = ?"_s, {messageId}).isValid();
}

QString CardStore::conversationOf(const QString &messageId) {
    return db_.scalar(u"SELECT conversation_id FROM cards WHERE message_id = ?"_s, {messageId}).toString();
}

std::optional<CardStore::Row> CardStore::row(const QString &messageId) {
    auto query =
        db_.exec(u"SELECT kind, data, deps, valid_until, hidden FROM cards WHERE message_id = ?"_s, {messageId});
    if (!query.next())
        return std::nullopt;
    // The kind column must hold a name that cardKindNamed knows; attach writes it with
    // cardKindName, so the two functions have to stay in step.
    Row out{*cardKindNamed(query.value(0).toString()),
            QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object(),
            {},
            query.value(3).isNull() ? std::nullopt : std::optional<qint64>(query.value(3).toLongLong()),
            query.value(4).toInt() != 0};
    for (const QJsonValue &dep : QJsonDocument::fromJson(query.value(2).toString().toUtf8()).array())
        out.deps.append(dep.toString());
    return out;
}

void CardStore::save(const QString &messageId, const Row &row) {
    // Changes nothing when the row is missing. An absent expiry is stored as NULL, which row turns
    // back into nullopt.
    db_.exec(u"UPDATE cards SET data = ?, deps = ?, valid_until = ?, hidden = ? WHERE message_id = ?"_s,
             {compact(row.data), compact(QJsonArray::fromStringList(row.deps)),
              row.validUntilMs ? QVariant(*row.validUntilMs) : QVariant(), row.hidden ? 1 : 0, messageId});
}

QJsonObject CardStore::cardOf(const Row &row) const {
    if (row.hidden)
        return QJsonObject{{u"hidden"_s, true}};
    return QJsonObject{
        {u"schema"_s, u"plix.card.v2"_s},
        {u"renderer"_s, u"dsl"_s},
        {u"template"_s, cardTemplateFor(row.kind)},
        {u"deps"_s, QJsonArray::fromStringList(row.deps)},
        {u"data"_s, row.data},
        {u"validUntil"_s, row.validUntilMs ? QJsonValue(Messages::isoTime(*row.validUntilMs)) : QJsonValue()},
    };
}

QJsonObject CardStore::card(const QString &messageId) {
    const auto found = row(messageId);
    return found ? cardOf(*found) : QJsonObject();
}

void CardStore::refreshPayload(const QString &messageId, const QJsonObject &card) {
    // A message announced as deferred keeps its null-data announcement after the card changes; the
    // current data is read through card.
    if (db_.scalar(u"SELECT deferred FROM cards WHERE message_id = ?"_s, {messageId}).toInt())
        return;
    auto query = db_.exec(u"SELECT display_payload FROM messages WHERE message_id = ?"_s, {messageId});
    if (!query.next())
        return;
    QJsonObject payload = QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
    payload.insert(u"attachedCard"_s, card);
    db_.exec(u"UPDATE messages SET display_payload = ? WHERE message_id = ?"_s, {compact(payload), messageId});
}

// The change an action makes; a code when the card cannot take it.
std::optional<QString> CardStore::apply(Row &row, const QString &type, const QJsonObject &args) {
    // Works on the caller's copy of the row: a returned code makes act drop the copy unsaved, and
    // nullopt means success. A hidden card answers like one that does not exist.
    if (row.hidden)
        return u"not_found"_s;
    if (type == u"reminder.setStatus"_s && row.kind == DemoCardKind::Reminders) {
        QJsonArray reminders = row.data.value(u"reminders"_s).toArray();
        bool found = false;
        for (qsizetype i = 0; i < reminders.size(); ++i) {
            QJsonObject reminder = reminders.at(i).toObject();
            if (reminder.value(u"taskId"_s) != args.value(u"taskId"_s))
                continue;
            // toggleStatus holds what the template's switch sends on the next tap, so it is the
            // opposite of the present status. After ACTIVE, on is true and toggleStatus is PAUSED;
            // the next tap sends PAUSED, which sets on to false and toggleStatus to ACTIVE. Other
            // values count as a pause.
            const bool active = args.value(u"status"_s).toString() == u"ACTIVE"_s;
            reminder.insert(u"on"_s, active);
            reminder.insert(u"toggleStatus"_s, active ? u"PAUSED"_s : u"ACTIVE"_s);
            reminders.replace(i, reminder);
            found = true;
        }
        if (!found)
            return u"not_found"_s;
        row.data.insert(u"reminders"_s, reminders);
        return std::nullopt;
    }
    if (type == u"fire.ack"_s && row.kind == DemoCardKind::Fire) {
        // canAck is cleared by the first acknowledgement, so a second one under a new opId gets
        // expired.
        if (!row.data.value(u"canAck"_s).toBool())
            return u"expired"_s;
        row.data.insert(u"acknowledged"_s, true);
        row.data.insert(u"octoState"_s, u"done"_s);
        row.data.insert(u"canAck"_s, false);
        row.data.insert(u"hint"_s, row.data.value(u"ackHint"_s).toString());
        row.data.insert(u"headline"_s, row.data.value(u"ackHeadline"_s).toString());
        return std::nullopt;
    }
    if (type == u"fire.setStatus"_s && row.kind == DemoCardKind::Fire) {
        row.data.insert(u"octoState"_s, args.value(u"status"_s));
        return std::nullopt;
    }
    if ((type == u"app.update"_s || type == u"app.delete"_s) && row.kind == DemoCardKind::AppRecord) {
        QJsonObject record = row.data.value(u"record"_s).toObject();
        if (record.value(u"_id"_s) != args.value(u"id"_s))
            return u"not_found"_s;
        if (type == u"app.delete"_s) {
            // Deleting keeps the row and its data; from here on cardOf shows the hidden flag and
            // actions get not_found.
            row.hidden = true;
            return std::nullopt;
        }
        const QString field = args.value(u"field"_s).toString();
        // Names that start with an underscore are refused, which keeps _id, the key that actions
        // are matched against, from being changed.
        if (field.isEmpty() || field.startsWith(u'_'))
            return u"not_allowed"_s;
        record.insert(field, args.value(u"value"_s));
        // Worked out again after the field is set: when visited becomes true, nextVisited becomes
        // false, which the template's switch sends as its next value.
        record.insert(u"nextVisited"_s, !record.value(u"visited"_s).toBool());
        row.data.insert(u"record"_s, record);
        return std::nullopt;
    }
    return u"not_allowed"_s;
}

CardStore::ActionOutcome CardStore::act(const QString &messageId, const QJsonObject &body) {
    const QString opId = body.value(u"opId"_s).toString();
    const QString type = body.value(u"type"_s).toString();
    const QJsonValue args = body.value(u"args"_s);
    if (!isUuid(opId) || type.isEmpty() || (!args.isUndefined() && !args.isObject()))
        throw ApiError::badRequest(u"The card action is not valid."_s);
    Transaction tx(db_);
    // A repeated opId gets its stored answer back, refusals included, and the action does not run
    // again. changedDeps is empty then, so the caller has nothing to announce a second time.
    const QVariant known = db_.scalar(u"SELECT answer FROM card_ops WHERE op_id = ?"_s, {opId});
    if (known.isValid())
        return {QJsonDocument::fromJson(known.toString().toUtf8()).object(), {}};
    auto found = row(messageId);
    ActionOutcome outcome;
    if (!found) {
        outcome.answer = code(u"not_found"_s);
    } else if (const auto refused = apply(*found, type, args.toObject())) {
        outcome.answer = code(*refused);
    } else {
        save(messageId, *found);
        const QJsonObject card = cardOf(*found);
        refreshPayload(messageId, card);
        outcome.answer = QJsonObject{{u"ok"_s, true}, {u"attachedCard"_s, card}};
        outcome.changedDeps = found->deps;
    }
    // Refusals are stored as well. The answer shares a transaction with the card change, so the
    // two are committed together.
    db_.exec(u"INSERT INTO card_ops (op_id, message_id, answer) VALUES (?, ?, ?)"_s,
             {opId, messageId, compact(outcome.answer)});
    tx.commit();
    return outcome;
}

QStringList CardStore::update(const QString &messageId, const QJsonObject &patch,
                              std::optional<std::optional<qint64>> validUntilMs) {
    auto found = row(messageId);
    if (!found)
        throw ApiError::badRequest(u"The message has no card."_s);
    // Keys in the patch replace top-level keys whole: a patch with reminders swaps the entire
    // list, and keys it does not name stay.
    for (auto it = patch.begin(); it != patch.end(); ++it)
        found->data.insert(it.key(), it.value());
    // Two levels of optional: an empty outer one keeps the expiry, while a set outer one with an
    // empty inner one clears it.
    if (validUntilMs)
        found->validUntilMs = *validUntilMs;
    save(messageId, *found);
    refreshPayload(messageId, cardOf(*found));
    return found->deps;
}

} // namespace plix::devserver
