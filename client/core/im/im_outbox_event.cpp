/*
 * Turns the data of one outbox event into typed values in two steps. readImOutboxEvent checks the
 * envelope and keeps the payload as raw JSON; the caller then picks the payload reader that fits
 * eventType, since none of those readers looks at the type itself. A missing required field fails
 * the read, while lenient and optional ones fall back to a default.
 */
#include "core/im/im_outbox_event.h"

#include "core/messages/message_schema.h"
#include "core/schema/schema.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The service may send null for any optional field of the event.
QString absentOrNullString(schema::Object &o, schema::Key key) {
    return o.nullish(key, schema::string).valueOr(QString());
}

// The payload's conversation when it names one, else the event's.
QString conversationOf(schema::Object &payload, const ImOutboxEvent &event) {
    return payload.lenient("conversationId", schema::string).value_or(event.conversationId);
}

} // namespace

ImOutboxEvent readImOutboxEvent(const QJsonValue &data) {
    schema::Object o(data);
    ImOutboxEvent event;
    event.eventType = o.required("eventType", schema::lenientEnum(kImOutboxEventTypeNames, ImOutboxEventType::Unknown));
    event.eventId = absentOrNullString(o, "eventId");
    event.aggregateType = absentOrNullString(o, "aggregateType");
    event.aggregateId = absentOrNullString(o, "aggregateId");
    event.conversationId = absentOrNullString(o, "conversationId");
    event.occurredAt = absentOrNullString(o, "occurredAt");
    event.eventVersion = o.nullish("eventVersion", schema::number).toOptional();
    // A missing payload becomes an empty object, so the event itself still reads; a payload reader
    // then fails only on the fields it requires.
    event.payload = o.nullish("payload", schema::anyObject).valueOr(QJsonObject());
    return event;
}

std::optional<ImMessage> outboxMessage(const ImOutboxEvent &event) {
    return tryReadImMessage(event.payload.value("message"_L1));
}

ImRecallNotice readRecallNotice(const ImOutboxEvent &event) {
    schema::Object o(event.payload);
    ImRecallNotice notice;
    notice.conversationId = conversationOf(o, event);
    // Both sources can leave this empty, since the event reader turns an absent or null id into an
    // empty string; a recall without a conversation is rejected here.
    if (notice.conversationId.isEmpty())
        schema::fail(u"no conversation"_s);
    notice.messageId = o.required("messageId", schema::string);
    notice.conversationSeq = o.required("conversationSeq", schema::integer);
    notice.currentVersion = o.lenient("currentVersion", schema::integer);
    return notice;
}

ImDeletionNotice readDeletionNotice(const ImOutboxEvent &event) {
    schema::Object o(event.payload);
    ImDeletionNotice notice;
    notice.conversationId = conversationOf(o, event);
    notice.kind = o.lenient("kind", schema::lenientEnum(kImDeletionKindNames, ImDeletionKind::Unknown))
                      .value_or(schema::OpenEnum<ImDeletionKind>{});
    // An absent list reads as empty. Unlike in readRecallNotice the conversation id is not checked
    // either, so callers must expect both to be empty.
    notice.messageIds = o.optional("messageIds", schema::arrayOf(schema::string)).value_or(QStringList());
    return notice;
}

ImEditNotice readEditNotice(const ImOutboxEvent &event) {
    const schema::Object o(event.payload);
    // has() on the key decides; its value is not read here.
    return {.mediaOnly = o.has("mediaChanged")};
}

ImReplySkippedNotice readReplySkippedNotice(const ImOutboxEvent &event) {
    schema::Object o(event.payload);
    return {.queryImMessageId = o.required("queryImMessageId", schema::nonEmptyString)};
}

} // namespace plix
