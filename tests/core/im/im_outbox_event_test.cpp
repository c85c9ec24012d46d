/*
 * Checks how a JSON event is read into an ImOutboxEvent, and how its payload is then read into a
 * recall, deletion, edit or reply-skipped notice. The work has two stages: readImOutboxEvent
 * checks the outer fields, and a notice reader takes the resulting event and checks the payload
 * fields it needs. Unknown type names are kept as text, whereas a required field that is missing
 * or of the wrong type throws ValidationError.
 */
#include "core/im/im_outbox_event.h"

#include "core/errors/error.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace plix;
using namespace Qt::StringLiterals;

namespace {

// The text wraps its value in an object under "v", so that a bare string can be tested as well as
// an object. Text that does not parse would give an undefined value, not an error.
QJsonValue json(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object().value("v"_L1);
}

// The event type is the same for every notice below, recalls and edits included, so these tests
// also show that the notice readers do not depend on it.
ImOutboxEvent event(const QJsonObject &payload, const QString &conversationId = u"ev"_s) {
    return readImOutboxEvent(QJsonObject{
        {u"eventType"_s, u"MESSAGE_DELETED"_s}, {u"conversationId"_s, conversationId}, {u"payload"_s, payload}});
}

} // namespace

TEST(ImOutboxEvent, EveryTypeReadsToItsValueAndAnUnknownOneKeepsItsText) {
    using T = ImOutboxEventType;
    const std::pair<const char *, T> cases[] = {
        {"MESSAGE_ACCEPTED", T::MessageAccepted},
        {"MESSAGE_EDITED", T::MessageEdited},
        {"MESSAGE_RECALLED", T::MessageRecalled},
        {"MESSAGE_DELETED", T::MessageDeleted},
        {"MESSAGE_REACTIONS_UPDATED", T::MessageReactionsUpdated},
        {"CONVERSATION_CREATED", T::ConversationCreated},
        {"PARTICIPANT_ADDED", T::ParticipantAdded},
        {"PARTICIPANT_LEFT", T::ParticipantLeft},
        {"PARTICIPANT_NOTIFICATION_SETTINGS_UPDATED", T::ParticipantNotificationSettingsUpdated},
        {"ASSISTANT_REPLY_SKIPPED", T::AssistantReplySkipped},
        {"CONVERSATION_READ", T::Unknown},
        {"message_accepted", T::Unknown},
    };
    for (const auto &[name, value] : cases) {
        // Only the type is given, so this also shows that the other fields may be absent.
        const ImOutboxEvent e = readImOutboxEvent(QJsonObject{{u"eventType"_s, QString::fromLatin1(name)}});
        EXPECT_EQ(e.eventType.value, value) << name;
        // Matching is exact and case-sensitive: message_accepted in lower case is as unknown as
        // CONVERSATION_READ, and both keep their text in raw.
        EXPECT_EQ(e.eventType.known, value != T::Unknown) << name;
        EXPECT_EQ(e.eventType.raw, QString::fromLatin1(name));
    }
}

TEST(ImOutboxEvent, OptionalFieldsMayBeNullButNotOfAnotherType) {
    const ImOutboxEvent full = readImOutboxEvent(json(
        R"({"v":{"eventType":"MESSAGE_ACCEPTED","eventId":"e","conversationId":"c1","eventVersion":2,
                 "occurredAt":"2024-01-01T00:00:00Z","payload":{"x":1}}})"));
    EXPECT_EQ(full.eventId, u"e");
    EXPECT_EQ(full.conversationId, u"c1");
    EXPECT_EQ(full.eventVersion, 2);
    EXPECT_EQ(full.payload.value("x"_L1).toInt(), 1);
    const ImOutboxEvent nulls = readImOutboxEvent(
        json(R"({"v":{"eventType":"X","conversationId":null,"eventVersion":null,"payload":null}})"));
    EXPECT_TRUE(nulls.conversationId.isEmpty());
    EXPECT_FALSE(nulls.eventVersion);
    EXPECT_TRUE(nulls.payload.isEmpty());

    // In turn: no type, a numeric type, an array as payload, a numeric conversation id, a version
    // given as text, and an event that is not an object.
    for (const char *bad : {R"({"v":{"conversationId":"c1"}})", R"({"v":{"eventType":7}})",
                            R"({"v":{"eventType":"X","payload":[1]}})", R"({"v":{"eventType":"X","conversationId":5}})",
                            R"({"v":{"eventType":"X","eventVersion":"2"}})", R"({"v":"MESSAGE_ACCEPTED"})"})
        EXPECT_THROW(readImOutboxEvent(json(bad)), ValidationError) << bad;
}

TEST(ImOutboxEvent, NoticesReadTheirPayloadsAndFallBackToTheEventsConversation) {
    const ImRecallNotice recall = readRecallNotice(
        event({{u"messageId"_s, u"m1"_s}, {u"conversationSeq"_s, 7}, {u"currentVersion"_s, u"two"_s}}));
    EXPECT_EQ(recall.conversationId, u"ev"); // the payload names none
    EXPECT_EQ(recall.conversationSeq, 7);
    EXPECT_FALSE(recall.currentVersion); // not a number: left out
    // When both are present the payload's conversation wins: the event says ev, the payload says
    // pl, and the notice holds pl.
    EXPECT_EQ(readRecallNotice(event({{u"conversationId"_s, u"pl"_s}, {u"messageId"_s, u"m"_s},
                                      {u"conversationSeq"_s, 1}, {u"currentVersion"_s, 3}}))
                  .conversationId,
              u"pl");
    // Unlike currentVersion, the sequence number is required and must be whole, so a missing one
    // and 1.5 both throw. So does a message id that is not text.
    for (const QJsonObject &bad : {QJsonObject{{u"messageId"_s, u"m"_s}},
                                   QJsonObject{{u"messageId"_s, u"m"_s}, {u"conversationSeq"_s, 1.5}},
                                   QJsonObject{{u"messageId"_s, 1}, {u"conversationSeq"_s, 1}}})
        EXPECT_THROW(readRecallNotice(event(bad)), ValidationError);
    EXPECT_THROW(readRecallNotice(event({{u"messageId"_s, u"m"_s}, {u"conversationSeq"_s, 1}}, QString())),
                 ValidationError); // no conversation anywhere

    const ImDeletionNotice deleted = readDeletionNotice(
        event({{u"kind"_s, u"DELETE_FOR_ME"_s}, {u"messageIds"_s, QJsonArray{u"a"_s, u"b"_s}}}));
    EXPECT_EQ(deleted.kind.value, ImDeletionKind::DeleteForMe);
    EXPECT_EQ(deleted.conversationId, u"ev");
    EXPECT_EQ(deleted.messageIds, (QStringList{u"a"_s, u"b"_s}));
    // An unknown kind is no error and keeps its text, and the list of message ids may be absent.
    const ImDeletionNotice other = readDeletionNotice(event({{u"kind"_s, u"ERASE"_s}}));
    EXPECT_EQ(other.kind.value, ImDeletionKind::Unknown);
    EXPECT_EQ(other.kind.raw, u"ERASE");
    // A single id that is not a string rejects the whole notice; it is not skipped.
    EXPECT_THROW(readDeletionNotice(event({{u"kind"_s, u"DELETE_FOR_ME"_s}, {u"messageIds"_s, QJsonArray{1}}})),
                 ValidationError);

    // The presence of the key decides, not its value: mediaChanged is null here and mediaOnly is
    // still true. Without the key it is false.
    EXPECT_TRUE(readEditNotice(event({{u"mediaChanged"_s, QJsonValue()}})).mediaOnly);
    EXPECT_FALSE(readEditNotice(event({{u"messageId"_s, u"m"_s}})).mediaOnly);
    EXPECT_EQ(readReplySkippedNotice(event({{u"queryImMessageId"_s, u"q"_s}})).queryImMessageId, u"q");
    // An empty id is refused like an unusable one, since the notice would point at no message.
    EXPECT_THROW(readReplySkippedNotice(event({{u"queryImMessageId"_s, u""_s}})), ValidationError);
}
