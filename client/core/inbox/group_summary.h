#pragma once

// The list entry kept for each island, projected from its card.

#include "core/im/im_records.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace plix {

struct DirectAiSummary {
    QString conversationId;
    qint64 unreadCount = 0;
    std::optional<QString> lastMessagePreview;
    std::optional<QString> lastMessageAt;
    std::optional<qint64> lastMessageSeq;
    // The last message's type: a preview is a media placeholder only for its type.
    std::optional<QString> lastMessageType;
    bool operator==(const DirectAiSummary &) const = default;
};

struct GroupSummary {
    QString spaceNo;
    std::optional<QJsonObject> collaborationGroup;
    std::optional<QStringList> capabilities;
    std::optional<qint64> capabilitiesVersion;
    std::optional<bool> reachable;
    bool remote = false; // present on the wire only when true
    QString conversationId;
    std::optional<ConversationNotificationSettings> notificationSettings;
    QString displayName;
    qint64 unreadCount = 0;
    std::optional<QString> lastMessagePreview;
    std::optional<QString> lastMessageAt;
    std::optional<qint64> lastMessageSeq;
    std::optional<QString> lastMessageType;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<bool> archived;
    QList<ImParticipantItem> members;
    std::optional<QString> agentName;
    std::optional<QString> agentReplyMode;
    std::optional<QString> agentPersonaCode;
    std::optional<QString> pendingPartnerAvatar;
    std::optional<DirectAiSummary> directAi;
    std::optional<QString> firstMeetStrategyArm; // "variant" or "control"

    bool isArchived() const { return archived.value_or(false); }
    bool operator==(const GroupSummary &) const = default;
};

// The summary of an island card, or nullopt for a card without a group
// conversation. Throws ValidationError when the fields readSpaceCard checks,
// or the card's conversations, people or agent, do not read.
std::optional<GroupSummary> projectGroupSummary(const QJsonObject &card);

// A card of the island list checked as readSpaceCard checks it, with its
// summary read in the same pass over its fields.
struct IslandListCard {
    QJsonObject card;
    QString spaceNo;
    std::optional<GroupSummary> summary;
};
IslandListCard readIslandListCard(const QJsonValue &value);

} // namespace plix
