#pragma once

// Typed answers of the IM endpoints (their requests are in im_requests.h).
// Identifiers are opaque strings.

#include "core/messages/catalog_schema.h" // the reaction and meme catalogs
#include "core/messages/message_record.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <optional>

namespace plix {

enum class ImConversationType { DirectAi, DirectUser, Group, Feedback };

// `level` is ALL (notify) or NONE (muted); other levels may come and are not
// changeable from this client.
struct ConversationNotificationSettings {
    QString level;
    std::optional<QString> muteUntil;
    qint64 version = 0;
    std::optional<bool> canUpdate;
    bool operator==(const ConversationNotificationSettings &) const = default;
};

struct ConversationNotificationSettingsResponse {
    QString conversationId;
    ConversationNotificationSettings notificationSettings;
    bool operator==(const ConversationNotificationSettingsResponse &) const = default;
};

struct ImInboxItem {
    QString conversationId;
    ImConversationType conversationType = ImConversationType::Group;
    std::optional<ConversationNotificationSettings> notificationSettings;
    std::optional<QString> title;
    std::optional<qint64> lastMessageSeq;
    std::optional<QString> lastMessageId;
    std::optional<QString> lastMessagePreview;
    std::optional<qint64> unreadCount;
    std::optional<bool> pinned;
    std::optional<bool> archived;
    std::optional<QString> updatedAt;
    bool operator==(const ImInboxItem &) const = default;
};

struct ImEndpointUpsertResponse {
    QString endpointId;
    std::optional<QString> status;
    std::optional<QString> serverTime;
};

struct CreateGroupResponse {
    QString conversationId, accountNo, accountUuid, displayName, creatorUserNo, creatorParticipantId;
    std::optional<QString> agentParticipantId;
};

struct ImParticipantItem {
    QString participantId;
    QString participantType; // USER, AI_AGENT, SYSTEM, ...
    std::optional<QString> role;
    std::optional<QString> displayName;
    std::optional<QString> personNo;
    std::optional<QString> avatar;
    std::optional<QString> avatarFrame;
    bool operator==(const ImParticipantItem &) const = default;
};

struct ImParticipantList {
    QString myParticipantId;
    QList<ImParticipantItem> participants;
};

// `status` OK and FORBIDDEN are known; anything else (including the "ERROR" a
// malformed result becomes) is a per-conversation failure.
struct ImBatchPullResult {
    QString conversationId;
    QString status;
    QList<ImMessage> items;
    std::optional<bool> hasMore;
    std::optional<QString> myParticipantId;
    std::optional<QList<ImParticipantItem>> participants;
};

struct ImMediaItem {
    QString messageId;
    ImImage image;
};

struct ImReactionChange {
    bool changed = false;
    ImMessage message;
};

enum class GroupReplyIntensity { Moderate, Active };

struct InviteLink {
    QString inviteCode, inviteUrl;
};

struct InvitePreview {
    QString inviteCode, displayName;
    qint64 memberCount = 0;
};

// The answer of joinByInvite and claimByLink.
struct InviteJoinResult {
    QString accountNo, accountUuid, conversationId, displayName, participantId;
    bool alreadyMember = false;
};

struct LinkPreview {
    QString groupName, aiName;
    qint64 memberCount = 0;
};

struct PendingLink {
    QString userNo, nickname, linkUrl;
};

struct UploadSignature {
    QString url;
    QString method; // "PUT"
    QJsonObject headers;
};

struct UploadSessionResponse {
    QString sessionId;
    QMap<QString, UploadSignature> signatures;
    QString expiresAt;
};

} // namespace plix
