#pragma once

// Wire readers of the IM answers; each throws ValidationError naming the
// failing field.

#include "core/im/im_records.h"

#include <QtCore/QJsonValue>

namespace plix {

ImConversationType readImConversationType(const QJsonValue &value);
QLatin1StringView imConversationTypeName(ImConversationType type);

ConversationNotificationSettings readConversationNotificationSettings(const QJsonValue &value);
ConversationNotificationSettingsResponse readConversationNotificationSettingsResponse(const QJsonValue &value);
QList<ImInboxItem> readImInboxList(const QJsonValue &value);
ImEndpointUpsertResponse readImEndpointUpsertResponse(const QJsonValue &value);
CreateGroupResponse readCreateGroupResponse(const QJsonValue &value);
ImParticipantItem readImParticipantItem(const QJsonValue &value);
ImParticipantList readImParticipantList(const QJsonValue &value);
// One result of a batch pull; a result that does not read but names its
// conversation becomes status "ERROR", other bad results are dropped.
QList<ImBatchPullResult> readImBatchPullResults(const QJsonValue &value);
QList<ImMediaItem> readImMessageMediaItems(const QJsonValue &value);
ImReactionChange readImReactionChange(const QJsonValue &value);
QStringList readDeletedMessageIds(const QJsonValue &value);
qint64 readClearedBeforeSeq(const QJsonValue &value);
QString readVoiceTranscript(const QJsonValue &value);
GroupReplyIntensity readGroupReplyIntensity(const QJsonValue &value);
QLatin1StringView groupReplyIntensityName(GroupReplyIntensity intensity);
InviteLink readInviteLink(const QJsonValue &value);
InvitePreview readInvitePreview(const QJsonValue &value);
InviteJoinResult readInviteJoinResult(const QJsonValue &value);
QString readDisplayNameAnswer(const QJsonValue &value);
LinkPreview readLinkPreviewAnswer(const QJsonValue &value);
QList<PendingLink> readPendingLinkList(const QJsonValue &value);
bool readLinkCheckAllow(const QJsonValue &value);
UploadSessionResponse readUploadSessionResponse(const QJsonValue &value);

} // namespace plix
