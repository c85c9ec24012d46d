#pragma once

// Wire readers of the message record and the forms around it. Each throws
// ValidationError naming the failing path; `try...` forms give nullopt.
//
// Leniency: optional fields may also be null; an unknown display status is
// kept as raw text; an unknown image state reads as unavailable; a quote that
// does not read, and invalid parts of a quote (image, video, share preview),
// are dropped instead of failing the record; reactions that do not read are
// skipped.

#include "core/messages/message_cache.h"
#include "core/messages/message_record.h"

#include <QtCore/QJsonValue>

namespace plix {

ImMessage readImMessage(const QJsonValue &value);
std::optional<ImMessage> tryReadImMessage(const QJsonValue &value);

// The image of an IMAGE payload (plain or managed), strict.
ImImage readImImage(const QJsonValue &value);
// The image of a quote: what does not read, or a managed image without a
// mediaId, gives nullopt; a managed image that is not ready has no url.
std::optional<ImImage> readQuotedImage(const QJsonValue &value);
ImQuotedMessage readImQuotedMessage(const QJsonValue &value);
ImReaction readImReaction(const QJsonValue &value);

// A string kept as is, or seconds since the epoch as an ISO-8601 UTC string.
QString readImMessageTimestamp(const QJsonValue &value);

struct ImMessagePage {
    QList<ImMessage> items;
    std::optional<QString> nextCursor;
    std::optional<bool> hasMore;
};
ImMessagePage readImMessagePage(const QJsonValue &value);

struct ImMessageAroundPage {
    QList<ImMessage> items;
    bool hasMoreBefore = false;
    bool hasMoreAfter = false;
};
ImMessageAroundPage readImMessageAroundPage(const QJsonValue &value);
QList<ImMessage> readImMessageBatchResponse(const QJsonValue &value);

// `MESSAGE_EDITED` without a message: the image of a message got a new revision.
struct ImMediaChangedNotice {
    QString messageId;
    QString mediaId;
    qint64 mediaRevision = 0;
};
ImMediaChangedNotice readImMediaChangedNotification(const QJsonValue &value);
QList<MediaUpdate> readImMessageMediaResponse(const QJsonValue &value);

} // namespace plix
