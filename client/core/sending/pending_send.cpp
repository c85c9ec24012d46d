/*
 * Converts an unaccepted send between its forms: the JSON kept in storage, the schema name and
 * payload for the service, and the row shown in the timeline. The writer and the reader must agree
 * on each key, since an entry the reader refuses comes back as nullopt. The message type decides
 * the branch throughout: a text carries its words, anything else a payload object. While a media
 * send's payload is still empty, its row is built from the kept file's size and duration instead.
 */
#include "core/sending/pending_send.h"

#include <QtCore/QDateTime>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Must accept the same names payloadSchema tells apart; a stored entry of a type missing here is
// refused on reading.
bool knownType(const QString &type) {
    return type == u"TEXT" || type == u"IMAGE" || type == u"VIDEO" || type == u"VOICE" || type == u"STICKER";
}

// What the echo shows of a media send before its upload completed.
QJsonObject localPayload(const KeptMedia &media) {
    QJsonObject shown;
    // Both sides are needed for a shape, so one unknown side leaves out both. A 640 by 480 image
    // gives {"image": {"width": 640, "height": 480}}, and one of unknown size gives {"image": {}}.
    if (media.width > 0 && media.height > 0) {
        shown.insert(u"width"_s, media.width);
        shown.insert(u"height"_s, media.height);
    }
    if (media.durationMs > 0)
        shown.insert(u"durationMs"_s, media.durationMs);
    const QString key = media.kind == AttachmentKind::Voice   ? u"audio"_s
                        : media.kind == AttachmentKind::Video ? u"video"_s
                                                              : u"image"_s;
    return QJsonObject{{key, shown}};
}

} // namespace

QString PendingSend::payloadSchema() const {
    if (messageType == u"IMAGE")
        return u"image.v1"_s;
    if (messageType == u"VIDEO")
        return u"video.v1"_s;
    if (messageType == u"VOICE")
        return u"text.voice.v1"_s;
    if (messageType == u"STICKER")
        return u"sticker.v1"_s;
    // TEXT ends here, and so would a type added without its own branch above.
    return u"text.v1"_s;
}

QJsonObject PendingSend::wirePayload() const {
    // For a media send still without a reference this is an empty object, so check
    // holdsReference() before using it as content.
    return isText() ? QJsonObject{{u"text"_s, text}} : payload;
}

QJsonObject writePendingSend(const PendingSend &send) {
    QJsonObject out{{u"v"_s, 1},
                    {u"clientMessageId"_s, send.clientMessageId},
                    {u"conversationId"_s, send.conversationId},
                    {u"messageType"_s, send.messageType},
                    {u"createdAt"_s, double(send.createdAtMs)},
                    // An upload under way is the uploader's to start again.
                    {u"state"_s, send.state == PendingSendState::Failed ? u"failed"_s : u"sending"_s},
                    {u"retryable"_s, send.retryable},
                    {u"resendable"_s, send.resendable}};
    // The payload is written even when empty, because the reader refuses a non-text entry without
    // a payload object.
    if (send.isText())
        out.insert(u"text"_s, send.text);
    else
        out.insert(u"payload"_s, send.payload);
    if (send.media)
        out.insert(u"media"_s, writeKeptMedia(*send.media));
    if (!send.ext.isEmpty())
        out.insert(u"ext"_s, send.ext);
    // The preview and sender name are stored only along with a quoted id, as isQuoted() looks at
    // the id alone.
    if (send.isQuoted()) {
        out.insert(u"quotedMessageId"_s, send.quotedMessageId);
        out.insert(u"quotedPreview"_s, send.quotedPreview);
        if (!send.quotedSenderName.isEmpty())
            out.insert(u"quotedSenderName"_s, send.quotedSenderName);
    }
    if (!send.failureKey.isEmpty())
        out.insert(u"failureKey"_s, send.failureKey);
    return out;
}

std::optional<PendingSend> readPendingSend(const QJsonObject &value) {
    PendingSend send;
    send.clientMessageId = value.value(u"clientMessageId"_s).toString();
    send.conversationId = value.value(u"conversationId"_s).toString();
    send.messageType = value.value(u"messageType"_s).toString();
    // A missing version reads as 0 and is refused like any other number but 1. The type is checked
    // before isText() picks a branch below, so an unknown type can't be taken for media.
    if (value.value(u"v"_s).toInt() != 1 || send.clientMessageId.isEmpty() || send.conversationId.isEmpty()
        || !knownType(send.messageType) || !value.value(u"createdAt"_s).isDouble())
        return std::nullopt;
    send.createdAtMs = qint64(value.value(u"createdAt"_s).toDouble());
    if (send.isText()) {
        if (!value.value(u"text"_s).isString())
            return std::nullopt;
        send.text = value.value(u"text"_s).toString();
    } else {
        if (!value.value(u"payload"_s).isObject())
            return std::nullopt;
        send.payload = value.value(u"payload"_s).toObject();
        send.media = readKeptMedia(value.value(u"media"_s));
        // An empty payload is valid only with a kept file, from which the upload can be made
        // again.
        if (send.payload.isEmpty() && !send.media)
            return std::nullopt; // nothing it could send
    }
    send.ext = value.value(u"ext"_s).toObject();
    send.quotedMessageId = value.value(u"quotedMessageId"_s).toString();
    send.quotedPreview = value.value(u"quotedPreview"_s).toString();
    send.quotedSenderName = value.value(u"quotedSenderName"_s).toString();
    // Any state but "failed", even a missing one, reads as Sending, so an upload cut off by a
    // restart comes back as a send still to be made.
    send.state = value.value(u"state"_s).toString() == u"failed" ? PendingSendState::Failed : PendingSendState::Sending;
    // Entries lacking these flags may be retried by the user but don't count as resendable. The
    // storage key isn't part of the value; the loader fills it in afterwards.
    send.retryable = value.value(u"retryable"_s).toBool(true);
    send.resendable = value.value(u"resendable"_s).toBool(false);
    send.failureKey = value.value(u"failureKey"_s).toString();
    return send;
}

PendingMessage pendingMessageOf(const PendingSend &send, const QString &senderParticipantId) {
    PendingMessage row;
    row.clientMessageId = send.clientMessageId;
    row.conversationId = send.conversationId;
    row.state = send.state;
    // A send that has not failed yields false here whatever its own flag says, and its old failure
    // key is hidden too, so a retry under way shows no stale error.
    row.retryable = send.state == PendingSendState::Failed && send.retryable;
    row.failureKey = send.state == PendingSendState::Failed ? send.failureKey : QString();
    ImMessage &echo = row.echo;
    echo.clientMessageId = send.clientMessageId;
    echo.conversationId = send.conversationId;
    echo.messageType = send.messageType;
    if (!senderParticipantId.isEmpty())
        echo.senderParticipantId = senderParticipantId;
    echo.displayStatus = DisplayStatus::Normal;
    // The dereference is sound because holdsReference() is false only when media is set and the
    // payload is empty.
    echo.displayPayload = send.holdsReference() ? send.wirePayload() : localPayload(*send.media);
    if (send.isText())
        echo.displayTextPreview = send.text;
    // The local creation time fills the service's field until the real record arrives, in UTC with
    // milliseconds: 1500 becomes 1970-01-01T00:00:01.500Z.
    echo.serverReceivedAt = QDateTime::fromMSecsSinceEpoch(send.createdAtMs, Qt::UTC).toString(Qt::ISODateWithMs);
    if (send.isQuoted()) {
        echo.quotedMessageId = send.quotedMessageId;
        ImQuotedMessage quote;
        quote.messageId = send.quotedMessageId;
        quote.quoteState = QuoteState::Available;
        quote.contentPreview = send.quotedPreview;
        if (!send.quotedSenderName.isEmpty())
            quote.senderDisplayName = send.quotedSenderName;
        echo.quotedMessage = quote;
    }
    return row;
}

} // namespace plix
