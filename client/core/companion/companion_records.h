#pragma once

// The companion conversation's wire records: its summary, its text-only
// messages, history pages, send and watermark answers.

#include "core/errors/error.h"
#include "core/schema/enums.h"

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace plix {

inline constexpr QStringView BIG_OCTOPUS_TYPE = u"BIG_OCTOPUS";

// The service has no companion for this account (403 or 404).
class BigOctopusUnavailableError : public Error {
public:
    BigOctopusUnavailableError();
};

// A request ended because the account it belonged to was left.
class BigOctopusCancelledError : public Error {
public:
    BigOctopusCancelledError();
};

enum class CompanionParticipantType { NaturalUser, AiAgent };
inline constexpr schema::EnumName<CompanionParticipantType> kCompanionParticipantTypeNames[] = {
    {"NATURAL_USER", CompanionParticipantType::NaturalUser},
    {"AI_AGENT", CompanionParticipantType::AiAgent},
};
enum class CompanionRole { Owner, Member };
inline constexpr schema::EnumName<CompanionRole> kCompanionRoleNames[] = {
    {"OWNER", CompanionRole::Owner},
    {"MEMBER", CompanionRole::Member},
};

struct CompanionParticipant {
    QString participantId;
    std::optional<CompanionParticipantType> type;
    std::optional<CompanionRole> role;
    std::optional<QString> displayName;
    bool operator==(const CompanionParticipant &) const = default;
};

// Every field may be missing; enum values this client does not know read as absent.
struct CompanionSummary {
    std::optional<QString> conversationId;
    std::optional<QString> conversationType;
    std::optional<QString> title;
    std::optional<QString> avatarKey;
    std::optional<QString> myParticipantId;
    QList<CompanionParticipant> participants;
    std::optional<qint64> unreadCount;
    std::optional<qint64> lastReadSeq;
    std::optional<qint64> highWatermark;
    std::optional<qint64> clearedBeforeSeq;
    std::optional<QString> lastMessagePreview;
    std::optional<QString> lastMessageAt;
    std::optional<QString> notificationLevel; // "ALL" or "NONE"
    std::optional<qint64> settingsVersion;
    bool operator==(const CompanionSummary &) const = default;

    // `myParticipantId`, else the owner who is a natural user.
    std::optional<QString> ownParticipantId() const;
    // The AI agent's participant id when one is listed.
    std::optional<QString> agentParticipantId() const;
};

struct CompanionMessage {
    QString messageId;
    std::optional<QString> conversationId;
    qint64 conversationSeq = 0;
    std::optional<QString> clientMessageId;
    std::optional<QString> senderParticipantId;
    QString text;
    std::optional<QString> serverReceivedAt;
    bool notificationEligible = false;
    bool operator==(const CompanionMessage &) const = default;
};

struct CompanionPage {
    QList<CompanionMessage> items; // items that did not read are dropped
    std::optional<qint64> nextBeforeSeq;
    std::optional<qint64> nextAfterSeq;
    bool hasMore = false;
    std::optional<qint64> highWatermark;
    std::optional<qint64> clearedBeforeSeq;
};

struct CompanionSendAnswer {
    std::optional<CompanionMessage> message;
    bool deduplicated = false;
};

struct CompanionWatermarks {
    std::optional<qint64> ackedSeq;
    std::optional<qint64> lastReadSeq;
    std::optional<qint64> readSeq;
    std::optional<qint64> clearedBeforeSeq;
};

struct CompanionNotificationSettings {
    QString level;
    qint64 version = 0;
};

// The data of POST /conversation: `{conversation}`, which may be missing.
std::optional<CompanionSummary> readCompanionConversation(const QJsonValue &data);
CompanionSummary readCompanionSummary(const QJsonValue &value);
CompanionMessage readCompanionMessage(const QJsonValue &value);
CompanionPage readCompanionPage(const QJsonValue &data);
CompanionSendAnswer readCompanionSendAnswer(const QJsonValue &data);
CompanionWatermarks readCompanionWatermarks(const QJsonValue &data);
// A settings response: `{conversationId?, notificationSettings: {level, version}}`.
CompanionNotificationSettings readCompanionNotificationSettings(const QJsonValue &data);

} // namespace plix
