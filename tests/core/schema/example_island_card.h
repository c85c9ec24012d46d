/*
 * Turns one JSON card into plain structs. readIslandCard opens a schema::Object on the value,
 * reads its fields by name under a rule that says what happens when one is absent or bad, and
 * hands nested objects to readPerson, readConversation and readAgent. Whatever it did not ask for
 * is gathered last. islandCardJson makes input that these readers accept, with a few names they do
 * not know.
 */
#pragma once

// An island-card-sized example of a schema written on the schema layer, shared
// by the schema tests and benchmark. Real wire schemas live with their features.

#include "core/schema/schema.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

namespace plix::example {

// Unknown has no entry in the name table below. It is the value readIslandCard falls back to for a
// status it cannot match.
enum class IslandStatus { Unknown, Pending, Matched, Archived };
enum class ReplyMode { Auto, Mention, Silent };

inline constexpr schema::EnumName<IslandStatus> kIslandStatusNames[] = {
    {"PENDING", IslandStatus::Pending},
    {"MATCHED", IslandStatus::Matched},
    {"ARCHIVED", IslandStatus::Archived},
};
// There is no fallback for these: a mode missing from this list is an error in readAgent.
inline constexpr schema::EnumName<ReplyMode> kReplyModeNames[] = {
    {"AUTO", ReplyMode::Auto},
    {"MENTION", ReplyMode::Mention},
    {"SILENT", ReplyMode::Silent},
};

struct Person {
    QString personNo;
    QString nickname;
    std::optional<QString> avatarId;
    bool claimed = false;
    std::optional<QString> avatarFrame;
};

struct ConversationSummary {
    QString conversationId;
    QString title;
    qint64 unreadCount = 0;
    std::optional<QString> lastMessagePreview;
    // Three states rather than two, so a time sent as null can be told from one that was not sent.
    schema::Tristate<QString> lastMessageAt;
    std::optional<qint64> lastMessageSeq;
};

struct Agent {
    QString name;
    std::optional<QString> avatar;
    ReplyMode replyMode = ReplyMode::Auto; // strict: an unknown mode fails the agent
    std::optional<QString> persona;
    QMap<QString, QString> localizedNames;
};

struct IslandCard {
    QString spaceNo;
    schema::OpenEnum<IslandStatus> status;
    std::optional<QString> inviteCode;
    Person myPerson;
    QList<Person> partners;
    std::optional<ConversationSummary> group;
    std::optional<ConversationSummary> directAi;
    std::optional<Agent> agent; // lenient: a bad agent block is dropped
    schema::Tristate<QString> createdAt;
    bool archived = false;
    QStringList capabilities;
    std::optional<qint64> capabilitiesVersion;
    bool remote = false;
    std::optional<bool> reachable;
    // Kept as raw JSON; it is only required to be an object.
    std::optional<QJsonObject> collaborationGroup;
    QJsonObject extra; // fields this client does not know, carried along
};

// Used for myPerson and for every partner, both required on the card, so a person without a
// personNo fails the whole card, not just that entry.
inline Person readPerson(const QJsonValue &value) {
    schema::Object o(value);
    Person p;
    p.personNo = o.required("personNo", schema::nonEmptyId);
    p.nickname = o.required("nickname", schema::string);
    p.avatarId = o.optional("avatarId", schema::string);
    p.claimed = o.required("claimed", schema::boolean);
    // Lenient because a bad frame should cost the frame and not the person, and with it the card.
    p.avatarFrame = o.lenient("avatarFrame", schema::string);
    return p;
}

// An absent title becomes an empty string and an absent count becomes 0, so callers cannot tell
// these from values that were sent. The other optional fields keep the difference.
inline ConversationSummary readConversation(const QJsonValue &value) {
    schema::Object o(value);
    ConversationSummary c;
    c.conversationId = o.required("conversationId", schema::nonEmptyId);
    c.title = o.optional("title", schema::string).value_or(QString());
    // The default covers absence only; a negative count is outside the range and is an error.
    c.unreadCount = o.optional("unreadCount", schema::integerIn(0, schema::kMaxSafeInteger)).value_or(0);
    c.lastMessagePreview = o.nullable("lastMessagePreview", schema::string);
    c.lastMessageAt = o.nullish("lastMessageAt", schema::string);
    c.lastMessageSeq = o.optional("lastMessageSeq", schema::integer);
    return c;
}

// Throws for a name that is blank after trimming or for an unlisted reply mode. The card reads it
// leniently, so such an error ends at the agent field.
inline Agent readAgent(const QJsonValue &value) {
    schema::Object o(value);
    Agent a;
    a.name = o.required("name", schema::trimmedNonEmptyString);
    a.avatar = o.optional("avatar", schema::string);
    a.replyMode = o.required("replyMode", schema::enumeration(kReplyModeNames));
    a.persona = o.optional("persona", schema::string);
    a.localizedNames = o.optional("localizedNames", schema::mapOf(schema::string)).value_or(QMap<QString, QString>());
    return a;
}

inline IslandCard readIslandCard(const QJsonValue &value) {
    schema::Object o(value);
    IslandCard card;
    card.spaceNo = o.required("spaceNo", schema::stringLength(1, 64));
    // A status added later, say "PAUSED", gives Unknown and the rest of the card is still read.
    card.status = o.required("status", schema::lenientEnum(kIslandStatusNames, IslandStatus::Unknown));
    card.inviteCode = o.optional("inviteCode", schema::string);
    card.myPerson = o.required("myPerson", readPerson);
    card.partners = o.required("partners", schema::arrayOf(readPerson));
    // Optional, not lenient: the conversation may be missing, but one that is present with an
    // empty id fails the card.
    card.group = o.optional("group", readConversation);
    card.directAi = o.optional("directAi", readConversation);
    // For example, a replyMode of "LOUD" makes readAgent fail; agent is then left empty and
    // reading goes on.
    card.agent = o.lenient("agent", readAgent);
    card.createdAt = o.nullish("createdAt", schema::string);
    card.archived = o.optional("archived", schema::boolean).value_or(false);
    card.capabilities = o.optional("capabilities", schema::arrayOf(schema::string)).value_or(QStringList());
    card.capabilitiesVersion = o.optional("capabilitiesVersion", schema::integer);
    card.remote = o.optional("remote", schema::boolean).value_or(false);
    card.reachable = o.optional("reachable", schema::boolean);
    card.collaborationGroup = o.optional("collaborationGroup", schema::anyObject);
    // Must stay after the other reads, since a field counts as unknown when nothing has asked for
    // it. A read for a new field belongs above this line. For the sample card the result holds
    // "decoration".
    card.extra = o.unknownFields();
    return card;
}

// A complete, valid card; `i` varies the ids.
inline QJsonObject islandCardJson(int i) {
    // For i = 9 this gives spaceNo "sp9", partners "u2-9" and "u3-9", conversations "g9" and "d9"
    // with sequence numbers 1009 and 19, and 9 % 7 = 2 unread in both. The card's own person stays
    // "u1" for every i.
    const QString n = QString::number(i);
    auto person = [](const QString &no, const QString &nick, bool claimed) {
        return QJsonObject{{QStringLiteral("personNo"), no},
                           {QStringLiteral("nickname"), nick},
                           {QStringLiteral("avatarId"), QStringLiteral("avatar-") + no},
                           {QStringLiteral("claimed"), claimed},
                           {QStringLiteral("avatarFrame"), QStringLiteral("frame-gold")}};
    };
    // Adds firstMeetStrategyArm, which readConversation does not ask for, so a nested object with
    // an unfamiliar field is covered as well.
    auto conversation = [&](const QString &prefix, qint64 seq) {
        return QJsonObject{{QStringLiteral("conversationId"), prefix + n},
                           {QStringLiteral("title"), QStringLiteral("Island ") + n},
                           {QStringLiteral("unreadCount"), i % 7},
                           {QStringLiteral("lastMessagePreview"), QStringLiteral("see you on the beach")},
                           {QStringLiteral("lastMessageAt"), QStringLiteral("2026-05-01T10:00:00+08:00")},
                           {QStringLiteral("lastMessageSeq"), seq},
                           {QStringLiteral("firstMeetStrategyArm"), QStringLiteral("control")}};
    };
    return QJsonObject{
        {QStringLiteral("spaceNo"), QStringLiteral("sp") + n},
        {QStringLiteral("status"), QStringLiteral("MATCHED")},
        {QStringLiteral("inviteCode"), QStringLiteral("INV") + n},
        {QStringLiteral("myPerson"), person(QStringLiteral("u1"), QStringLiteral("Me"), true)},
        {QStringLiteral("partners"),
         QJsonArray{person(QStringLiteral("u2-") + n, QStringLiteral("Kai"), true),
                    person(QStringLiteral("u3-") + n, QStringLiteral("Mina"), false)}},
        {QStringLiteral("group"), conversation(QStringLiteral("g"), 1000 + i)},
        {QStringLiteral("directAi"), conversation(QStringLiteral("d"), 10 + i)},
        {QStringLiteral("agent"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("Zuvo")},
                     {QStringLiteral("avatar"), QStringLiteral("octopus")},
                     {QStringLiteral("replyMode"), QStringLiteral("AUTO")},
                     {QStringLiteral("persona"), QStringLiteral("cheerful")},
                     {QStringLiteral("localizedNames"), QJsonObject{{QStringLiteral("en-US"), QStringLiteral("Zuvo")}}}}},
        {QStringLiteral("createdAt"), QStringLiteral("2026-01-01T00:00:00Z")},
        {QStringLiteral("archived"), false},
        {QStringLiteral("capabilities"),
         QJsonArray{QStringLiteral("chat"), QStringLiteral("notebook"), QStringLiteral("reminder")}},
        {QStringLiteral("capabilitiesVersion"), 3},
        {QStringLiteral("remote"), false},
        {QStringLiteral("reachable"), true},
        {QStringLiteral("collaborationGroup"), QJsonObject{{QStringLiteral("aiAvailability"), QStringLiteral("ON")}}},
        {QStringLiteral("decoration"), QJsonObject{{QStringLiteral("skin"), QStringLiteral("sunset")}}},
    };
}

} // namespace plix::example
