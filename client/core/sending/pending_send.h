#pragma once

#include "core/chat/pending_messages.h"
#include "core/sending/kept_media.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace plix {

// One message the user sent that the service has not accepted yet. It is kept
// in the account's store from the moment it is created until the service
// accepted it or the user discarded it.
struct PendingSend {
    QString clientMessageId;
    QString conversationId;
    // TEXT, IMAGE, VIDEO, VOICE or STICKER.
    QString messageType;
    // The text of a TEXT message (the caption rides as its own TEXT item).
    QString text;
    // Attached by other features to a text (reminder quick entries).
    QJsonObject ext;
    // The payload of anything but a text: {image}, {video}, {audio} or {sticker}.
    // Empty for a media send whose upload has not completed yet.
    QJsonObject payload;
    // A media send's kept file, for uploading it again; unset when the send
    // came with its reference only.
    std::optional<KeptMedia> media;
    QString quotedMessageId;
    // What the echo shows of the quoted message: a line of it and who sent it.
    QString quotedPreview;
    QString quotedSenderName;
    qint64 createdAtMs = 0; // wall clock
    PendingSendState state = PendingSendState::Sending;
    // False only when the island refused the capability.
    bool retryable = true;
    // Failed for a reason that may pass on its own (the network, a time-out,
    // the service down): leaves again with the conversation's next send, when
    // the line comes back and at the next start.
    bool resendable = false;
    QString failureKey;
    // Where the store keeps it; not part of the stored value.
    QString storeKey;

    bool isText() const { return messageType == u"TEXT"; }
    bool isQuoted() const { return !quotedMessageId.isEmpty(); }
    // A completed upload's reference is held (always, for anything but media
    // sends with a kept file).
    bool holdsReference() const { return !media || !payload.isEmpty(); }
    // What the service needs for the echo and the request.
    QString payloadSchema() const;
    QJsonObject wirePayload() const;
};

QJsonObject writePendingSend(const PendingSend &send);
// nullopt when the stored value is not a pending send this client wrote.
std::optional<PendingSend> readPendingSend(const QJsonObject &value);

// The row the timeline shows for it; `senderParticipantId` may be empty while
// the conversation's participants are not known.
PendingMessage pendingMessageOf(const PendingSend &send, const QString &senderParticipantId);

} // namespace plix
