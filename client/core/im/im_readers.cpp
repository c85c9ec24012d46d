/*
 * Turns the JSON answers of the IM endpoints into typed records, and maps two enums between their
 * wire names and C++ values. A reader wraps its value in a schema::Object and pulls fields by key,
 * with `required` for what must be there and `maybe` for what may be absent; readers of nested
 * records are passed in as the field's read function. A value that does not fit raises
 * ValidationError and is left to the caller, except in the batch pull, where a bad entry costs
 * only itself. The readers keep no state between calls.
 */
#include "core/im/im_readers.h"

#include "core/messages/message_schema.h"
#include "core/schema/schema.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Optional fields of these answers may also come as null.
template<typename Read>
std::optional<schema::ReadResult<Read>> maybe(schema::Object &o, schema::Key key, Read &&read) {
    // A missing key and an explicit null both end as an empty optional, so code after this point
    // cannot tell them apart.
    return o.nullish(key, read).toOptional();
}

// The same table serves reading and naming, which keeps the two directions in step: "GROUP" reads
// as Group, and Group is named "GROUP". A new enum value needs a row here before it can travel
// either way.
constexpr schema::EnumName<ImConversationType> kConversationTypes[] = {
    {"DIRECT_AI", ImConversationType::DirectAi},
    {"DIRECT_USER", ImConversationType::DirectUser},
    {"GROUP", ImConversationType::Group},
    {"FEEDBACK", ImConversationType::Feedback},
};

constexpr schema::EnumName<GroupReplyIntensity> kIntensities[] = {
    {"MODERATE", GroupReplyIntensity::Moderate},
    {"ACTIVE", GroupReplyIntensity::Active},
};

// The designators must follow the member order of the struct, and the reads run in that same
// order, so the first bad field is the one that throws.
InviteJoinResult readJoinResult(const QJsonValue &value) {
    schema::Object o(value);
    return {.accountNo = o.required("accountNo", schema::id),
            .accountUuid = o.required("accountUuid", schema::string),
            .conversationId = o.required("conversationId", schema::nonEmptyId),
            .displayName = o.required("displayName", schema::string),
            .participantId = o.required("participantId", schema::nonEmptyId),
            .alreadyMember = o.required("alreadyMember", schema::boolean)};
}

// Any method other than PUT is rejected at this point, so upload code can rely on it. The headers
// are only checked to be an object and are passed on as they came.
UploadSignature readUploadSignature(const QJsonValue &value) {
    schema::Object o(value);
    return {.url = o.required("url", schema::nonEmptyString),
            .method = o.required("method", schema::literal("PUT")),
            .headers = o.required("headers", schema::anyObject)};
}

ImBatchPullResult readBatchPullResult(const QJsonValue &value) {
    schema::Object o(value);
    ImBatchPullResult result{.conversationId = o.required("conversationId", schema::nonEmptyId),
                             .status = o.required("status", schema::nonEmptyString)};
    // A missing list becomes an empty one, so callers can loop over items without a check. The
    // fields below stay optional, which keeps "not sent" apart from false or from an empty
    // participant list.
    result.items = maybe(o, "items", schema::arrayOf(readImMessage)).value_or(QList<ImMessage>());
    result.hasMore = maybe(o, "hasMore", schema::boolean);
    result.myParticipantId = maybe(o, "myParticipantId", schema::id);
    result.participants = maybe(o, "participants", schema::arrayOf(readImParticipantItem));
    return result;
}

} // namespace

// `enumeration` builds a reader from the table, which is then applied to the value at once. The
// value is the bare name, so this function can be handed to `required` as a field reader.
ImConversationType readImConversationType(const QJsonValue &value) {
    return schema::enumeration(kConversationTypes)(value);
}

QLatin1StringView imConversationTypeName(ImConversationType type) {
    return schema::nameOf(kConversationTypes, type);
}

ConversationNotificationSettings readConversationNotificationSettings(const QJsonValue &value) {
    schema::Object o(value);
    // The version is bounded because JSON numbers may pass through a double: above the safe limit,
    // two different versions could compare equal. The level stays text, so a level unknown to this
    // client still reads.
    return {.level = o.required("level", schema::nonEmptyString),
            .muteUntil = maybe(o, "muteUntil", schema::string),
            .version = o.required("version", schema::integerIn(0, schema::kMaxSafeInteger)),
            .canUpdate = maybe(o, "canUpdate", schema::boolean)};
}

ConversationNotificationSettingsResponse readConversationNotificationSettingsResponse(const QJsonValue &value) {
    schema::Object o(value);
    return {.conversationId = o.required("conversationId", schema::nonEmptyId),
            .notificationSettings = o.required("notificationSettings", readConversationNotificationSettings)};
}

// This answer is a bare array, not an object with a list under a key. Only the id and the type are
// required; an absent unreadCount or lastMessageSeq stays unset and must not be taken for 0.
// Unlike the batch pull, there is no catch around each entry.
QList<ImInboxItem> readImInboxList(const QJsonValue &value) {
    return schema::readArray(value, [](const QJsonValue &item) {
        schema::Object o(item);
        return ImInboxItem{.conversationId = o.required("conversationId", schema::nonEmptyId),
                           .conversationType = o.required("conversationType", readImConversationType),
                           .notificationSettings =
                               maybe(o, "notificationSettings", readConversationNotificationSettings),
                           .title = maybe(o, "title", schema::string),
                           .lastMessageSeq = maybe(o, "lastMessageSeq", schema::integer),
                           .lastMessageId = maybe(o, "lastMessageId", schema::id),
                           .lastMessagePreview = maybe(o, "lastMessagePreview", schema::string),
                           .unreadCount = maybe(o, "unreadCount", schema::integer),
                           .pinned = maybe(o, "pinned", schema::boolean),
                           .archived = maybe(o, "archived", schema::boolean),
                           .updatedAt = maybe(o, "updatedAt", schema::string)};
    });
}

ImEndpointUpsertResponse readImEndpointUpsertResponse(const QJsonValue &value) {
    schema::Object o(value);
    return {.endpointId = o.required("endpointId", schema::nonEmptyId),
            .status = maybe(o, "status", schema::string),
            .serverTime = maybe(o, "serverTime", schema::string)};
}

// agentParticipantId is the one field that may be missing, so callers must handle a new group
// without it.
CreateGroupResponse readCreateGroupResponse(const QJsonValue &value) {
    schema::Object o(value);
    return {.conversationId = o.required("conversationId", schema::nonEmptyId),
            .accountNo = o.required("accountNo", schema::id),
            .accountUuid = o.required("accountUuid", schema::string),
            .displayName = o.required("displayName", schema::string),
            .creatorUserNo = o.required("creatorUserNo", schema::id),
            .creatorParticipantId = o.required("creatorParticipantId", schema::nonEmptyId),
            .agentParticipantId = maybe(o, "agentParticipantId", schema::id)};
}

// Used for the full participant list and for the lists inside batch pull results, so making a
// field stricter here tightens both answers.
ImParticipantItem readImParticipantItem(const QJsonValue &value) {
    schema::Object o(value);
    return {.participantId = o.required("participantId", schema::nonEmptyId),
            .participantType = o.required("participantType", schema::nonEmptyString),
            .role = maybe(o, "role", schema::string),
            .displayName = maybe(o, "displayName", schema::string),
            .personNo = maybe(o, "personNo", schema::id),
            .avatar = maybe(o, "avatar", schema::string),
            .avatarFrame = maybe(o, "avatarFrame", schema::string)};
}

ImParticipantList readImParticipantList(const QJsonValue &value) {
    schema::Object o(value);
    return {.myParticipantId = o.required("myParticipantId", schema::nonEmptyId),
            .participants = o.required("participants", schema::arrayOf(readImParticipantItem))};
}

// Entries are read one by one so that one malformed conversation does not lose the others. The
// result can be shorter than the answer's list, so match entries by conversationId and not by
// position.
QList<ImBatchPullResult> readImBatchPullResults(const QJsonValue &value) {
    schema::Object o(value);
    // The array is taken with its elements unread; reading them through arrayOf would move
    // failures outside the try block below.
    const QJsonArray raw = o.required("results", schema::anyArray);
    QList<ImBatchPullResult> results;
    results.reserve(raw.size());
    for (const QJsonValue &item : raw) {
        try {
            results.append(readBatchPullResult(item));
        } catch (const ValidationError &) {
            // The id is fetched again from the raw JSON because the failed read returned nothing.
            // toObject() gives an empty object for a non-object, so an entry such as 42 has no id
            // here and is dropped.
            const QJsonValue id = item.toObject().value(u"conversationId"_s);
            // An entry that can still be identified is reported with a status set locally. For
            // example, {"conversationId":"c1"} lacks its status, so it becomes c1 with "ERROR" and
            // no messages. A numeric id does not pass isString() and the entry is dropped.
            if (id.isString() && !id.toString().isEmpty())
                results.append({.conversationId = id.toString(), .status = u"ERROR"_s});
        }
    }
    return results;
}

QList<ImMediaItem> readImMessageMediaItems(const QJsonValue &value) {
    schema::Object o(value);
    return o.required("items", schema::arrayOf([](const QJsonValue &item) {
        schema::Object i(item);
        return ImMediaItem{.messageId = i.required("messageId", schema::nonEmptyId),
                           .image = i.required("image", readImImage)};
    }));
}

ImReactionChange readImReactionChange(const QJsonValue &value) {
    schema::Object o(value);
    return {.changed = o.required("changed", schema::boolean), .message = o.required("message", readImMessage)};
}

QStringList readDeletedMessageIds(const QJsonValue &value) {
    schema::Object o(value);
    return o.required("deletedMessageIds", schema::arrayOf(schema::id));
}

qint64 readClearedBeforeSeq(const QJsonValue &value) {
    schema::Object o(value);
    return o.required("clearedBeforeSeq", schema::integer);
}

// An empty transcript is accepted, as the field is read as a plain string and not as a non-empty
// one.
QString readVoiceTranscript(const QJsonValue &value) {
    schema::Object o(value);
    return o.required("text", schema::string);
}

// Takes the whole answer object and looks inside it for `intensity`, unlike
// readImConversationType, which takes the bare name. It therefore does not work as a reader for an
// intensity field.
GroupReplyIntensity readGroupReplyIntensity(const QJsonValue &value) {
    schema::Object o(value);
    return o.required("intensity", schema::enumeration(kIntensities));
}

QLatin1StringView groupReplyIntensityName(GroupReplyIntensity intensity) {
    return schema::nameOf(kIntensities, intensity);
}

InviteLink readInviteLink(const QJsonValue &value) {
    schema::Object o(value);
    return {.inviteCode = o.required("inviteCode", schema::nonEmptyString),
            .inviteUrl = o.required("inviteUrl", schema::nonEmptyString)};
}

// The code must not be empty, but the display name may be, so a view showing it needs to cope with
// a blank.
InvitePreview readInvitePreview(const QJsonValue &value) {
    schema::Object o(value);
    return {.inviteCode = o.required("inviteCode", schema::nonEmptyString),
            .displayName = o.required("displayName", schema::string),
            .memberCount = o.required("memberCount", schema::integer)};
}

InviteJoinResult readInviteJoinResult(const QJsonValue &value) {
    return readJoinResult(value);
}

QString readDisplayNameAnswer(const QJsonValue &value) {
    schema::Object o(value);
    return o.required("displayName", schema::string);
}

LinkPreview readLinkPreviewAnswer(const QJsonValue &value) {
    schema::Object o(value);
    return {.groupName = o.required("groupName", schema::string),
            .aiName = o.required("aiName", schema::string),
            .memberCount = o.required("memberCount", schema::integer)};
}

QList<PendingLink> readPendingLinkList(const QJsonValue &value) {
    schema::Object o(value);
    return o.required("items", schema::arrayOf([](const QJsonValue &item) {
        schema::Object i(item);
        return PendingLink{.userNo = i.required("userNo", schema::id),
                           .nickname = i.required("nickname", schema::string),
                           .linkUrl = i.required("linkUrl", schema::string)};
    }));
}

// `allow` has to be present as a boolean: a missing or null value throws and is not silently
// turned into a yes or a no.
bool readLinkCheckAllow(const QJsonValue &value) {
    schema::Object o(value);
    return o.required("allow", schema::boolean);
}

// Signatures form a map whose values each go through readUploadSignature, so one entry with an
// unexpected method is enough to fail the session. expiresAt is kept as text and is not checked to
// be a valid time.
UploadSessionResponse readUploadSessionResponse(const QJsonValue &value) {
    schema::Object o(value);
    return {.sessionId = o.required("sessionId", schema::nonEmptyString),
            .signatures = o.required("signatures", schema::mapOf(readUploadSignature)),
            .expiresAt = o.required("expiresAt", schema::string)};
}

} // namespace plix
