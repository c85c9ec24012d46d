/*
 * Builds the JSON bodies of the IM and meme requests from typed values, without sending anything.
 * Optional fields are left out of the body when unset rather than written as null. Sequences,
 * versions and meme ids go out as doubles, which hold whole numbers exactly up to 2^53.
 */
#include "core/im/im_requests.h"

#include "core/im/im_readers.h"
#include "core/text/trim.h"

#include <QtCore/QJsonArray>

using namespace Qt::StringLiterals;

namespace plix {

QJsonObject writeEndpointRegistration(const ImEndpointRegistration &registration) {
    return {{u"clientType"_s, registration.clientType},
            {u"installId"_s, registration.installId},
            {u"deviceFingerprint"_s, registration.deviceFingerprint}};
}

QJsonObject writeMarkRead(const ImMarkRead &mark) {
    QJsonObject body{{u"participantId"_s, mark.participantId}, {u"readSeq"_s, double(mark.readSeq)}};
    // The optional is tested, not the text, so an endpoint id that is set but empty is still
    // written.
    if (mark.endpointId)
        body.insert(u"endpointId"_s, *mark.endpointId);
    return body;
}

QJsonObject writeNotificationSettingsUpdate(const ImNotificationSettingsUpdate &update) {
    return {{u"level"_s, update.level}, {u"expectedVersion"_s, double(update.expectedVersion)}};
}

QJsonObject writeBatchPullRequest(const ImBatchPullRequest &request) {
    QJsonArray items;
    for (const ImBatchPullItem &item : request.items) {
        QJsonObject entry{{u"conversationId"_s, item.conversationId}};
        // An afterSeq of 0 is set and therefore sent; only an unset one drops the key, so the two
        // stay distinct on the wire.
        if (item.afterSeq)
            entry.insert(u"afterSeq"_s, double(*item.afterSeq));
        items.append(entry);
    }
    // Items and limit are written as given: BATCH_PULL_MAX_ITEMS is not enforced here, so a caller
    // with more conversations has to split them first.
    QJsonObject body{{u"items"_s, items}, {u"limit"_s, request.limit}, {u"avatarScope"_s, u"global"_s}};
    if (request.includeParticipants)
        body.insert(u"includeParticipants"_s, *request.includeParticipants);
    return body;
}

QJsonObject writeMessageMediaRequest(QStringList messageIds) {
    // The list is taken by value, so this leaves the caller's copy alone. The first of each id
    // stays in place: a, b, a becomes a, b.
    messageIds.removeDuplicates();
    return {{u"messageIds"_s, QJsonArray::fromStringList(messageIds)}};
}

QJsonObject writeReactionChange(const QString &reactionTypeId) {
    return {{u"reactionTypeId"_s, reactionTypeId}};
}

QJsonObject writeOperatorEndpoint(const QString &operatorEndpointId) {
    return {{u"operatorEndpointId"_s, operatorEndpointId}};
}

QJsonObject writeDeleteForMe(const ImDeleteForMe &request) {
    return {{u"conversationId"_s, request.conversationId},
            {u"messageIds"_s, QJsonArray::fromStringList(request.messageIds)},
            {u"operatorEndpointId"_s, request.operatorEndpointId}};
}

QJsonObject writeLinkCheck(const ImLinkCheck &check) {
    QJsonObject body{{u"url"_s, check.url}};
    if (check.messageId)
        body.insert(u"messageId"_s, *check.messageId);
    return body;
}

QJsonObject writeReplyIntensity(GroupReplyIntensity intensity) {
    return {{u"intensity"_s, QString(groupReplyIntensityName(intensity))}};
}

QJsonObject writeNickname(const QString &nickname) {
    return {{u"nickname"_s, nickname}};
}

std::optional<QJsonObject> writeInviteJoin(const std::optional<QString> &nickname) {
    // An unset nickname and one of blanks both end as an empty string and so as no body; " Ann "
    // is sent as "Ann".
    const QString trimmed = nickname ? trim(*nickname) : QString();
    if (trimmed.isEmpty())
        return std::nullopt;
    return writeNickname(trimmed);
}

QJsonObject writeMemeUploadCompletion(const QString &sessionId) {
    return {{u"sessionId"_s, sessionId}};
}

QJsonObject writeMemeClone(qint64 sourceMemeId) {
    return {{u"sourceMemeId"_s, double(sourceMemeId)}};
}

} // namespace plix
