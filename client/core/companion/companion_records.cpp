/*
 * Turns the JSON of the companion service into typed records and picks the user and the agent out
 * of a summary's participants. The record readers wrap their value in a schema::Object and pull
 * fields by key; readers for nested records are handed over as functions. Fields a record cannot
 * do without are required, the others go through maybe() or a lenient read.
 */
#include "core/companion/companion_records.h"

#include "core/schema/schema.h"
#include "core/text/trim.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Gives nullopt for a field that is missing or null, so callers can chain value_or() or store the
// result as it is.
template<typename Read>
std::optional<schema::ReadResult<Read>> maybe(schema::Object &o, schema::Key key, Read &&read) {
    return o.nullish(key, read).toOptional();
}

// An id with outer white space fails instead of being trimmed, because ids are compared as exact
// strings: "m1 " and "m1" would pass for two messages.
QString companionId(const QJsonValue &value) {
    QString text = schema::nonEmptyString(value);
    if (trim(text) != text)
        schema::fail(u"has surrounding white space"_s);
    return text;
}

// Sequence numbers and the unread count share this range. With 0 as the lower bound, the store can
// start its marks at 0.
const auto sequence = schema::integerIn(0, schema::kMaxSafeInteger);

CompanionParticipant readParticipant(const QJsonValue &value) {
    schema::Object o(value);
    return {.participantId = o.required("participantId", companionId),
            .type = o.lenient("participantType", schema::enumeration(kCompanionParticipantTypeNames)),
            .role = o.lenient("role", schema::enumeration(kCompanionRoleNames)),
            .displayName = maybe(o, "displayName", schema::string)};
}

// Used for displayPayload, an object of which the message keeps only the text.
QString readText(const QJsonValue &value) {
    schema::Object o(value);
    return o.required("text", schema::string);
}

} // namespace

BigOctopusUnavailableError::BigOctopusUnavailableError()
    : Error(u"BigOctopusUnavailableError"_s, u"Big Octopus conversation unavailable"_s) {}

BigOctopusCancelledError::BigOctopusCancelledError()
    : Error(u"BigOctopusCancelledError"_s, u"Big Octopus request cancelled"_s) {}

std::optional<QString> CompanionSummary::ownParticipantId() const {
    if (myParticipantId)
        return myParticipantId;
    // The first match in list order wins. Type and role must both be known, so an owner whose type
    // did not read is passed over.
    for (const auto &p : participants) {
        if (p.type == CompanionParticipantType::NaturalUser && p.role == CompanionRole::Owner)
            return p.participantId;
    }
    return std::nullopt;
}

// Without a listed agent the result is empty, and the store then offers candidates without
// comparing their sender to the agent.
std::optional<QString> CompanionSummary::agentParticipantId() const {
    for (const auto &p : participants) {
        if (p.type == CompanionParticipantType::AiAgent)
            return p.participantId;
    }
    return std::nullopt;
}

CompanionSummary readCompanionSummary(const QJsonValue &value) {
    schema::Object o(value);
    CompanionSummary s;
    s.conversationId = maybe(o, "conversationId", companionId);
    s.conversationType = o.lenient("conversationType", schema::literal("BIG_OCTOPUS"));
    s.title = maybe(o, "title", schema::string);
    s.avatarKey = maybe(o, "avatarKey", schema::string);
    s.myParticipantId = maybe(o, "myParticipantId", companionId);
    // A missing list reads as an empty one, so the participant searches need no check of their
    // own.
    s.participants = maybe(o, "participants", schema::arrayOf(readParticipant)).value_or(QList<CompanionParticipant>());
    s.unreadCount = maybe(o, "unreadCount", sequence);
    s.lastReadSeq = maybe(o, "lastReadSeq", sequence);
    s.highWatermark = maybe(o, "highWatermark", sequence);
    s.clearedBeforeSeq = maybe(o, "clearedBeforeSeq", sequence);
    s.lastMessagePreview = maybe(o, "lastMessagePreview", schema::string);
    s.lastMessageAt = maybe(o, "lastMessageAt", schema::string);
    s.notificationLevel = o.lenient("notificationLevel", schema::oneOf({u"ALL", u"NONE"}));
    s.settingsVersion = maybe(o, "settingsVersion", schema::integer);
    return s;
}

std::optional<CompanionSummary> readCompanionConversation(const QJsonValue &data) {
    // Null data and a missing conversation both come back as nullopt, which the store takes as no
    // companion for this account.
    if (data.isNull() || data.isUndefined())
        return std::nullopt;
    schema::Object o(data);
    return maybe(o, "conversation", readCompanionSummary);
}

CompanionMessage readCompanionMessage(const QJsonValue &value) {
    schema::Object o(value);
    CompanionMessage m;
    m.messageId = o.required("messageId", companionId);
    m.conversationId = maybe(o, "conversationId", companionId);
    // Required, since the store sorts, clears and moves its cursor by this number.
    m.conversationSeq = o.required("conversationSeq", sequence);
    m.clientMessageId = maybe(o, "clientMessageId", companionId);
    m.senderParticipantId = maybe(o, "senderParticipantId", companionId);
    // The value is not kept: the call serves only to check the literal.
    maybe(o, "messageType", schema::literal("TEXT"));
    m.text = o.required("displayPayload", readText);
    m.serverReceivedAt = maybe(o, "serverReceivedAt", schema::string);
    // Without an explicit true the message does not become a notification candidate.
    m.notificationEligible = maybe(o, "notificationEligible", schema::boolean).value_or(false);
    return m;
}

CompanionPage readCompanionPage(const QJsonValue &data) {
    schema::Object o(data);
    CompanionPage page;
    if (auto items = maybe(o, "items", schema::lenientArrayOf(readCompanionMessage)))
        page.items = std::move(items->items);
    page.nextBeforeSeq = maybe(o, "nextBeforeSeq", sequence);
    page.nextAfterSeq = maybe(o, "nextAfterSeq", sequence);
    page.hasMore = maybe(o, "hasMore", schema::boolean).value_or(false);
    page.highWatermark = maybe(o, "highWatermark", sequence);
    page.clearedBeforeSeq = maybe(o, "clearedBeforeSeq", sequence);
    return page;
}

CompanionSendAnswer readCompanionSendAnswer(const QJsonValue &data) {
    // A null answer is valid and means no message. The store marks its pending entry as accepted
    // all the same.
    if (data.isNull())
        return {};
    schema::Object o(data);
    return {.message = maybe(o, "message", readCompanionMessage),
            .deduplicated = maybe(o, "deduplicated", schema::boolean).value_or(false)};
}

CompanionWatermarks readCompanionWatermarks(const QJsonValue &data) {
    // Null gives four empty marks; after an ack or a read the store then falls back to the cursor
    // it sent.
    if (data.isNull())
        return {};
    schema::Object o(data);
    return {.ackedSeq = maybe(o, "ackedSeq", sequence),
            .lastReadSeq = maybe(o, "lastReadSeq", sequence),
            .readSeq = maybe(o, "readSeq", sequence),
            .clearedBeforeSeq = maybe(o, "clearedBeforeSeq", sequence)};
}

CompanionNotificationSettings readCompanionNotificationSettings(const QJsonValue &data) {
    schema::Object o(data);
    // Read for its check only, as the result has no field for it.
    maybe(o, "conversationId", schema::string);
    const auto readSettings = [](const QJsonValue &value) {
        schema::Object s(value);
        return CompanionNotificationSettings{.level = s.required("level", schema::oneOf({u"ALL", u"NONE"})),
                                             .version = s.required("version", schema::integer)};
    };
    // Level and version are both required, because toggleMute() derives the next level from the
    // one and sends the other back as the expected version.
    return o.required("notificationSettings", readSettings);
}

} // namespace plix
