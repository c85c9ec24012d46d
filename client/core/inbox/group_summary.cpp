/*
 * Turns an island card from the service into the GroupSummary that the list shows. Both entry
 * points read the common space fields first and pass them, with the same schema::Object, to
 * summaryOf(), which adds the group conversation, members, agent and private AI chat. The small
 * structs hold parsed blocks of the card until their values are moved or copied into the summary.
 * readIslandListCard() also keeps the raw card, which GroupListStore needs for merging
 * capabilities.
 */
#include "core/inbox/group_summary.h"

#include "core/im/im_readers.h"
#include "core/schema/schema.h"
#include "core/session/space_cards.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// For fields a card may leave out: the result becomes a plain optional, and the caller picks the
// default, if any.
template<typename Read>
std::optional<schema::ReadResult<Read>> maybe(schema::Object &o, schema::Key key, Read &&read) {
    return o.nullish(key, read).toOptional();
}

// The shape shared by the card's `group` and `directAi` blocks. For `directAi`, the title,
// notification settings and strategy arm are read but not passed on.
struct ConversationSummary {
    QString conversationId;
    std::optional<ConversationNotificationSettings> notificationSettings;
    std::optional<QString> title;
    std::optional<qint64> unreadCount;
    std::optional<QString> lastMessagePreview;
    std::optional<QString> lastMessageAt;
    std::optional<qint64> lastMessageSeq;
    std::optional<QString> lastMessageType;
    std::optional<QString> firstMeetStrategyArm;
};

ConversationSummary readConversationSummary(const QJsonValue &value) {
    schema::Object o(value);
    // The one required field here. The others may be missing without failing the read.
    return {.conversationId = o.required("conversationId", schema::nonEmptyId),
            .notificationSettings = maybe(o, "notificationSettings", readConversationNotificationSettings),
            .title = maybe(o, "title", schema::string),
            .unreadCount = maybe(o, "unreadCount", schema::integer),
            .lastMessagePreview = maybe(o, "lastMessagePreview", schema::string),
            .lastMessageAt = maybe(o, "lastMessageAt", schema::string),
            .lastMessageSeq = maybe(o, "lastMessageSeq", schema::integer),
            .lastMessageType = maybe(o, "lastMessageType", schema::string),
            .firstMeetStrategyArm = maybe(o, "firstMeetStrategyArm", schema::string)};
}

// `claimed` decides what a partner becomes in the summary: a member, or at most the source of the
// pending avatar.
struct Person {
    QString personNo;
    std::optional<QString> nickname;
    std::optional<QString> avatarId;
    bool claimed = false;
    std::optional<QString> avatarFrame;
};

Person readPerson(const QJsonValue &value) {
    schema::Object o(value);
    return {.personNo = o.required("personNo", schema::id),
            .nickname = maybe(o, "nickname", schema::string),
            .avatarId = maybe(o, "avatarId", schema::string),
            .claimed = o.required("claimed", schema::boolean),
            .avatarFrame = maybe(o, "avatarFrame", schema::string)};
}

struct Agent {
    std::optional<QString> name, avatar, replyMode, persona;
};

Agent readAgent(const QJsonValue &value) {
    schema::Object o(value);
    return {.name = maybe(o, "name", schema::string),
            .avatar = maybe(o, "avatar", schema::string),
            .replyMode = maybe(o, "replyMode", schema::string),
            .persona = maybe(o, "persona", schema::string)};
}

// `id` is made by the caller from the island's number and a role, so it is distinct from the
// person's own number, which goes into personNo.
ImParticipantItem userItem(const QString &id, const Person &person) {
    return {.participantId = id,
            .participantType = u"USER"_s,
            .displayName = person.nickname,
            .personNo = person.personNo,
            .avatar = person.avatarId,
            .avatarFrame = person.avatarFrame};
}

// Built in place: a summary is large, and each move copies all of it.
std::optional<GroupSummary> summaryOf(schema::Object &o, const SpaceCardFields &fields) {
    std::optional<GroupSummary> summary;
    auto group = maybe(o, "group", readConversationSummary);
    // Without a group conversation there is no summary, but readIslandListCard() still returns the
    // card and its space number, so the capability snapshot is kept.
    if (!group)
        return summary;
    GroupSummary &s = summary.emplace();
    s.spaceNo = fields.spaceNo;
    s.collaborationGroup = maybe(o, "collaborationGroup", schema::anyObject);
    s.capabilities = fields.capabilities;
    s.capabilitiesVersion = fields.capabilitiesVersion;
    s.reachable = fields.reachable;
    s.remote = fields.remote.value_or(false);
    s.conversationId = std::move(group->conversationId);
    s.notificationSettings = std::move(group->notificationSettings);
    // A group without a title gets an empty name, and one without an unread count gets 0.
    s.displayName = std::move(group->title).value_or(QString());
    s.unreadCount = group->unreadCount.value_or(0);
    s.lastMessagePreview = std::move(group->lastMessagePreview);
    s.lastMessageAt = std::move(group->lastMessageAt);
    s.lastMessageSeq = group->lastMessageSeq;
    s.lastMessageType = std::move(group->lastMessageType);
    s.createdAt = maybe(o, "createdAt", schema::string);
    s.status = fields.status;
    s.archived = fields.archived;
    // Any other value is dropped, so the summary holds one of these two words or nothing.
    if (group->firstMeetStrategyArm == u"variant"_s || group->firstMeetStrategyArm == u"control"_s)
        s.firstMeetStrategyArm = group->firstMeetStrategyArm;

    // Members are appended in a fixed order: the user, then claimed partners, then the AI.
    if (const auto me = maybe(o, "myPerson", readPerson))
        s.members.append(userItem(s.spaceNo + u":self"_s, *me));
    int claimed = 0;
    bool pendingSeen = false;
    // Partner ids number the claimed ones only. In island 7, partners A claimed, B pending, C
    // claimed and D pending give 7:partner-0 for A and 7:partner-1 for C. B supplies the pending
    // avatar and D is ignored, even if B has no avatar.
    for (const Person &partner : maybe(o, "partners", schema::arrayOf(readPerson)).value_or(QList<Person>())) {
        if (partner.claimed)
            s.members.append(userItem(s.spaceNo + u":partner-"_s + QString::number(claimed++), partner));
        else if (!std::exchange(pendingSeen, true))
            s.pendingPartnerAvatar = partner.avatarId;
    }
    if (const auto agent = maybe(o, "agent", readAgent)) {
        s.members.append({.participantId = s.spaceNo + u":ai"_s,
                          .participantType = u"AI_AGENT"_s,
                          .displayName = agent->name,
                          .avatar = agent->avatar});
        s.agentName = agent->name;
        s.agentReplyMode = agent->replyMode;
        s.agentPersonaCode = agent->persona;
    }
    // The private AI chat stays beside the group with its own unread count and is not mixed into
    // the group's fields.
    if (const auto direct = maybe(o, "directAi", readConversationSummary)) {
        s.directAi = DirectAiSummary{direct->conversationId, direct->unreadCount.value_or(0),
                                     direct->lastMessagePreview, direct->lastMessageAt, direct->lastMessageSeq,
                                     direct->lastMessageType};
    }
    return summary;
}

} // namespace

// applyLoad() uses this for a merged card, whose capabilities may differ from those in the summary
// read from the answer.
std::optional<GroupSummary> projectGroupSummary(const QJsonObject &card) {
    schema::Object o(card);
    const SpaceCardFields fields = readSpaceCardFields(o);
    return summaryOf(o, fields);
}

IslandListCard readIslandListCard(const QJsonValue &value) {
    schema::Object o(value);
    const SpaceCardFields fields = readSpaceCardFields(o);
    // The summary may be empty here, and the card is still returned for the caller to keep.
    return {o.json(), fields.spaceNo, summaryOf(o, fields)};
}

} // namespace plix
