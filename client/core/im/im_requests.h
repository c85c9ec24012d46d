#pragma once

// Typed requests of the IM endpoints. Each body is written by one function,
// so a field's wire name and form live in one place.

#include "core/im/im_records.h"

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <optional>

namespace plix {

struct ImEndpointRegistration {
    QString clientType; // "WEB"
    QString installId;
    QString deviceFingerprint; // "web-" + platform version
};
QJsonObject writeEndpointRegistration(const ImEndpointRegistration &registration);

struct ImMarkRead {
    QString participantId;
    std::optional<QString> endpointId;
    qint64 readSeq = 0;
};
QJsonObject writeMarkRead(const ImMarkRead &mark);

// `level` ALL or NONE, against the version the user saw.
struct ImNotificationSettingsUpdate {
    QString level;
    qint64 expectedVersion = 0;
};
QJsonObject writeNotificationSettingsUpdate(const ImNotificationSettingsUpdate &update);

// A page of one conversation; absent values are left out of the query.
struct ImMessageFetch {
    std::optional<qint64> afterSeq;
    std::optional<qint64> beforeSeq;
    std::optional<int> limit;
    std::optional<QString> endpointId;
};

inline constexpr int BATCH_PULL_MAX_ITEMS = 100;

struct ImBatchPullItem {
    QString conversationId;
    std::optional<qint64> afterSeq;
};

struct ImBatchPullRequest {
    QList<ImBatchPullItem> items;
    int limit = 100;
    std::optional<bool> includeParticipants;
};
// Avatars are asked for in their global form.
QJsonObject writeBatchPullRequest(const ImBatchPullRequest &request);

// Each id is asked for once.
QJsonObject writeMessageMediaRequest(QStringList messageIds);
QJsonObject writeReactionChange(const QString &reactionTypeId);
// Recalls and clears name the endpoint that made them.
QJsonObject writeOperatorEndpoint(const QString &operatorEndpointId);

struct ImDeleteForMe {
    QString conversationId;
    QStringList messageIds;
    QString operatorEndpointId;
};
QJsonObject writeDeleteForMe(const ImDeleteForMe &request);

struct ImLinkCheck {
    QString url;
    std::optional<QString> messageId;
};
QJsonObject writeLinkCheck(const ImLinkCheck &check);

QJsonObject writeReplyIntensity(GroupReplyIntensity intensity);
QJsonObject writeNickname(const QString &nickname);
// Joining sends a body only with a nickname that is not blank.
std::optional<QJsonObject> writeInviteJoin(const std::optional<QString> &nickname);

QJsonObject writeMemeUploadCompletion(const QString &sessionId);
QJsonObject writeMemeClone(qint64 sourceMemeId);

} // namespace plix
