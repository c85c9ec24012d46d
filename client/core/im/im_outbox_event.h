#pragma once

// The data of "im.outbox" events: what happened to a conversation or a
// message. Each event type with a payload of its own has one reader here;
// the messaging layer decides what the events do.

#include "core/messages/message_record.h"
#include "core/schema/enums.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QStringList>

#include <optional>

namespace plix {

// The types this client acts on; any other stays Unknown with its raw text.
enum class ImOutboxEventType {
    Unknown,
    MessageAccepted,
    MessageEdited,
    MessageRecalled,
    MessageDeleted,
    MessageReactionsUpdated,
    ConversationCreated,
    ParticipantAdded,
    ParticipantLeft,
    ParticipantNotificationSettingsUpdated,
    AssistantReplySkipped,
};

inline constexpr schema::EnumName<ImOutboxEventType> kImOutboxEventTypeNames[] = {
    {"MESSAGE_ACCEPTED", ImOutboxEventType::MessageAccepted},
    {"MESSAGE_EDITED", ImOutboxEventType::MessageEdited},
    {"MESSAGE_RECALLED", ImOutboxEventType::MessageRecalled},
    {"MESSAGE_DELETED", ImOutboxEventType::MessageDeleted},
    {"MESSAGE_REACTIONS_UPDATED", ImOutboxEventType::MessageReactionsUpdated},
    {"CONVERSATION_CREATED", ImOutboxEventType::ConversationCreated},
    {"PARTICIPANT_ADDED", ImOutboxEventType::ParticipantAdded},
    {"PARTICIPANT_LEFT", ImOutboxEventType::ParticipantLeft},
    {"PARTICIPANT_NOTIFICATION_SETTINGS_UPDATED", ImOutboxEventType::ParticipantNotificationSettingsUpdated},
    {"ASSISTANT_REPLY_SKIPPED", ImOutboxEventType::AssistantReplySkipped},
};

// Optional strings are empty when absent or null on the wire.
struct ImOutboxEvent {
    QString eventId;
    QString aggregateType;
    QString aggregateId;
    QString conversationId;
    schema::OpenEnum<ImOutboxEventType> eventType;
    std::optional<double> eventVersion;
    QString occurredAt;
    QJsonObject payload;
};

// Throws ValidationError unless `eventType` is a string and the other
// fields have their types.
ImOutboxEvent readImOutboxEvent(const QJsonValue &data);

// `payload.message` when it reads as a message record; any type may carry one.
std::optional<ImMessage> outboxMessage(const ImOutboxEvent &event);

// A recall announced without its record. The conversation is the payload's,
// else the event's.
struct ImRecallNotice {
    QString conversationId;
    QString messageId;
    qint64 conversationSeq = 0;
    std::optional<qint64> currentVersion;
};
ImRecallNotice readRecallNotice(const ImOutboxEvent &event);

enum class ImDeletionKind { Unknown, DeleteForMe, ClearForMe };
inline constexpr schema::EnumName<ImDeletionKind> kImDeletionKindNames[] = {
    {"DELETE_FOR_ME", ImDeletionKind::DeleteForMe},
    {"CLEAR_FOR_ME", ImDeletionKind::ClearForMe},
};

struct ImDeletionNotice {
    QString conversationId; // the payload's, else the event's
    schema::OpenEnum<ImDeletionKind> kind;
    QStringList messageIds;
};
ImDeletionNotice readDeletionNotice(const ImOutboxEvent &event);

struct ImEditNotice {
    // Only the media of the message changed; its text and list entry did not.
    bool mediaOnly = false;
};
ImEditNotice readEditNotice(const ImOutboxEvent &event);

struct ImReplySkippedNotice {
    QString queryImMessageId;
};
ImReplySkippedNotice readReplySkippedNotice(const ImOutboxEvent &event);

} // namespace plix
