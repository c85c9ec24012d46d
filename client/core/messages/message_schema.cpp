/*
 * Reads the service's JSON into typed message records, pages, reactions and media notices. Each
 * reader wraps its value in a schema::Object and hands smaller readers to it for the nested
 * members, so a message pulls in its quote, reactions and image on the way. Failures travel upward
 * as ValidationError until a reader that can do without the part catches them: a broken image is
 * left out of its record or quote, and tryReadImMessage gives up one message. The readers share no
 * state and depend only on the value passed in.
 */
#include "core/messages/message_schema.h"

#include "core/schema/schema.h"
#include "core/text/trim.h"

#include <QtCore/QDateTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// Text that matches none of these names is not an error: readStatus maps it to Unknown, which
// therefore has no name of its own here.
constexpr schema::EnumName<DisplayStatus> kStatusNames[] = {
    {"NORMAL", DisplayStatus::Normal},     {"EDITED", DisplayStatus::Edited},
    {"RECALLED", DisplayStatus::Recalled}, {"DELETED", DisplayStatus::Deleted},
    {"REDACTED", DisplayStatus::Redacted},
};
constexpr schema::EnumName<QuoteState> kQuoteStateNames[] = {
    {"AVAILABLE", QuoteState::Available},
    {"RECALLED", QuoteState::Recalled},
    {"UNAVAILABLE", QuoteState::Unavailable},
};
constexpr schema::EnumName<ImageState> kImageStateNames[] = {
    {"pending", ImageState::Pending},
    {"ready", ImageState::Ready},
    {"unavailable_retrying", ImageState::UnavailableRetrying},
    {"unavailable", ImageState::Unavailable},
};

// Optional fields of the service's records may be absent or null alike.
template<typename Read>
std::optional<schema::ReadResult<Read>> optionalField(schema::Object &o, schema::Key key, Read &&read) {
    // Folds both cases into one empty optional, so no reader built on this can tell a null member
    // from a missing one.
    return o.nullish(key, read).toOptional();
}

double positiveNumber(const QJsonValue &value) {
    const double n = schema::number(value);
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused together with zero and negative numbers.
    if (!(n > 0))
        schema::fail(u"must be positive"_s);
    return n;
}

// A positive number, or a string holding one.
double positiveNumberOrString(const QJsonValue &value) {
    if (value.isString()) {
        bool ok = false;
        const double n = trim(value.toString()).toDouble(&ok);
        if (!ok || !std::isfinite(n) || !(n > 0))
            schema::fail(u"expected a positive number"_s);
        return n;
    }
    return positiveNumber(value);
}

// Reads the members of a managed image without judging how they fit together. The sizes and the
// checks across members are left to readImImage.
ImImage readImageFields(schema::Object &o) {
    ImImage image;
    image.mediaId = optionalField(o, "mediaId", schema::trimmedNonEmptyString);
    // A state name this client does not know becomes Unavailable, so a newly introduced state does
    // not make the image unreadable.
    if (const auto state = optionalField(o, "state", schema::lenientEnum(kImageStateNames, ImageState::Unavailable)))
        image.state = state->value;
    image.mediaRevision = optionalField(o, "mediaRevision", schema::integerIn(0, schema::kMaxSafeInteger));
    image.url = optionalField(o, "url", schema::trimmedString);
    // An empty URL is stored as absent, so the later test for a ready image without a URL catches
    // both cases.
    if (image.url && image.url->isEmpty())
        image.url.reset();
    image.objectKey = optionalField(o, "objectKey", schema::string);
    image.mime = optionalField(o, "mime", schema::string);
    return image;
}

ShareCardPreview readShareCardPreview(const QJsonValue &value) {
    schema::Object o(value);
    ShareCardPreview preview;
    preview.senderName = optionalField(o, "senderName", schema::string);
    preview.text = o.required("text", schema::string);
    return preview;
}

ImQuotedVideo readQuotedVideo(const QJsonValue &value) {
    schema::Object o(value);
    ImQuotedVideo video;
    video.url = o.required("url", schema::trimmedNonEmptyString);
    video.thumbnailUrl = optionalField(o, "thumbnailUrl", schema::string);
    video.thumbnailObjectKey = optionalField(o, "thumbnailObjectKey", schema::string);
    video.objectKey = optionalField(o, "objectKey", schema::string);
    video.width = o.lenient("width", positiveNumber);
    video.height = o.lenient("height", positiveNumber);
    video.durationMs = o.lenient("durationMs", positiveNumberOrString);
    return video;
}

ImReactionParticipant readReactionParticipant(const QJsonValue &value) {
    schema::Object o(value);
    return {o.required("participantId", schema::id), o.required("displayName", schema::string)};
}

// Gives the status, with Unknown for an unlisted name. The original text goes to unknownText when
// the caller passes a place for it; with nullptr it is lost.
std::optional<DisplayStatus> readStatus(schema::Object &o, schema::Key key, QString *unknownText) {
    const auto status = optionalField(o, key, schema::lenientEnum(kStatusNames, DisplayStatus::Unknown));
    if (!status)
        return std::nullopt;
    if (!status->known && unknownText)
        *unknownText = status->raw;
    return status->value;
}

} // namespace

// Text is returned unchanged, without checking that it is a date. A number is taken as seconds
// since the epoch and becomes UTC ISO text with milliseconds.
QString readImMessageTimestamp(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    const double seconds = schema::number(value);
    // The range of dates ECMAScript can represent, in milliseconds.
    constexpr double kMaxEpochMs = 8.64e15;
    // Works to whole milliseconds and cuts the rest toward zero: 1.5 gives 1500 and 1.2345 gives
    // 1234.
    const double ms = std::trunc(seconds * 1000.0);
    // Has to come before the cast below, since converting a double outside the range of qint64 is
    // undefined in C++.
    if (!std::isfinite(ms) || std::fabs(ms) > kMaxEpochMs)
        schema::fail(u"Invalid epoch timestamp"_s);
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC).toString(Qt::ISODateWithMs);
}

// Accepts two shapes, told apart by whether a media id or a state was sent. A plain image must
// have a URL and, where sizes are given, positive ones. A managed image may lack the URL while it
// is not ready, and its sizes may be any number.
ImImage readImImage(const QJsonValue &value) {
    schema::Object o(value);
    // Null counts as not sent, in line with optionalField, so a plain image with "mediaId": null
    // is still read as plain.
    const bool managed = !o.json().value(u"mediaId"_s).isUndefined() && !o.json().value(u"mediaId"_s).isNull();
    const bool stateful = !o.json().value(u"state"_s).isUndefined() && !o.json().value(u"state"_s).isNull();
    if (!managed && !stateful) {
        ImImage image;
        image.url = o.required("url", schema::trimmedNonEmptyString);
        image.objectKey = optionalField(o, "objectKey", schema::string);
        image.width = optionalField(o, "width", positiveNumber);
        image.height = optionalField(o, "height", positiveNumber);
        return image;
    }
    ImImage image = readImageFields(o);
    image.width = optionalField(o, "width", schema::number);
    image.height = optionalField(o, "height", schema::number);
    // A missing state counts as ready, so a media id on its own is not enough: {mediaId} fails and
    // {mediaId, url} passes.
    if (image.isReady() && !image.url)
        schema::fail(u"Ready images require a URL"_s);
    // A state needs a media id and a revision, because mergeImageProjection orders copies by them.
    // Unavailable may come without a revision: {mediaId, state: "pending"} fails, while the same
    // with "unavailable" passes and is accepted by the merge as it is.
    if (image.state && (!image.mediaId || (!image.mediaRevision && *image.state != ImageState::Unavailable)))
        schema::fail(u"Stateful images require media identity and revision"_s);
    // A URL sent with an image that is not ready is dropped, so hasUrl() on a result of this
    // reader implies a ready image.
    if (!image.isReady())
        image.url.reset();
    return image;
}

// Turns a validation failure into an absent image, so that a quote keeps its text and sender when
// only its picture is malformed.
std::optional<ImImage> readQuotedImage(const QJsonValue &value) {
    try {
        ImImage image = readImImage(value);
        if (image.isManaged() && !image.mediaId)
            return std::nullopt;
        return image;
    } catch (const ValidationError &) {
        return std::nullopt;
    }
}

ImQuotedMessage readImQuotedMessage(const QJsonValue &value) {
    schema::Object o(value);
    ImQuotedMessage quote;
    quote.messageId = o.required("messageId", schema::nonEmptyId);
    quote.currentVersion = optionalField(o, "currentVersion", schema::integer);
    quote.conversationSeq = optionalField(o, "conversationSeq", schema::integer);
    quote.senderParticipantId = optionalField(o, "senderParticipantId", schema::id);
    quote.senderDisplayName = optionalField(o, "senderDisplayName", schema::string);
    quote.messageType = optionalField(o, "messageType", schema::string);
    quote.sourceDisplayStatus = readStatus(o, "sourceDisplayStatus", nullptr);
    // Unlike a message, a quote does not keep the text of an unknown status, so the field is
    // cleared as if none had been sent.
    if (quote.sourceDisplayStatus == DisplayStatus::Unknown)
        quote.sourceDisplayStatus.reset();
    // Required, and read without a fallback value, in contrast to the statuses: quoteState decides
    // whether the quoted content may be shown at all.
    quote.quoteState = o.required("quoteState", schema::enumeration(kQuoteStateNames));
    quote.contentPreview = optionalField(o, "contentPreview", schema::string);
    quote.shareCardPreview = o.lenient("shareCardPreview", readShareCardPreview);
    quote.mediaDeferred = optionalField(o, "mediaDeferred", schema::boolean);
    // The member is fetched directly because readQuotedImage handles its own failures and already
    // returns an optional.
    if (const QJsonValue image = o.json().value(u"image"_s); !image.isUndefined() && !image.isNull())
        quote.image = readQuotedImage(image);
    quote.video = o.lenient("video", readQuotedVideo);
    return quote;
}

ImReaction readImReaction(const QJsonValue &value) {
    schema::Object o(value);
    ImReaction reaction;
    reaction.reactionTypeId = o.required("reactionTypeId", schema::id);
    // The count is kept as sent and not compared with the participant list, so code that uses it
    // must not assume that the two agree.
    reaction.count = o.required("count", schema::number);
    reaction.participants = o.required("participants", schema::arrayOf(readReactionParticipant));
    reaction.emoji = optionalField(o, "emoji", schema::string);
    reaction.assetUrl = optionalField(o, "assetUrl", schema::string);
    reaction.labelCn = optionalField(o, "labelCn", schema::string);
    reaction.labelUs = optionalField(o, "labelUs", schema::string);
    return reaction;
}

ImMessage readImMessage(const QJsonValue &value) {
    schema::Object o(value);
    ImMessage m;
    m.messageId = o.required("messageId", schema::nonEmptyId);
    m.clientMessageId = optionalField(o, "clientMessageId", schema::string);
    m.conversationId = o.required("conversationId", schema::nonEmptyId);
    m.conversationSeq = o.required("conversationSeq", schema::integer);
    m.senderParticipantId = optionalField(o, "senderParticipantId", schema::id);
    m.senderEndpointId = optionalField(o, "senderEndpointId", schema::id);
    m.messageType = o.required("messageType", schema::string);
    m.currentVersion = optionalField(o, "currentVersion", schema::integer);
    // The text of an unknown status is stored beside the value, so that writing the record out
    // again can restore it.
    m.displayStatus = readStatus(o, "displayStatus", &m.unknownDisplayStatus);
    m.displayPayload = optionalField(o, "displayPayload", schema::anyObject);
    m.displayTextPreview = optionalField(o, "displayTextPreview", schema::string);
    m.serverReceivedAt = optionalField(o, "serverReceivedAt", readImMessageTimestamp);
    m.editedAt = optionalField(o, "editedAt", readImMessageTimestamp);
    m.recalledAt = optionalField(o, "recalledAt", readImMessageTimestamp);
    m.reactionVersion = optionalField(o, "reactionVersion", schema::integer);
    if (auto reactions = optionalField(o, "reactions", schema::lenientArrayOf(readImReaction)))
        m.reactions = std::move(reactions->items);
    m.deduplicated = optionalField(o, "deduplicated", schema::boolean);
    m.quotedMessageId = optionalField(o, "quotedMessageId", schema::id);
    m.quotedMessage = o.lenient("quotedMessage", readImQuotedMessage);
    // Must follow the reading of the type and the payload, as it depends on both. When the image
    // fails, payloadImage stays empty and the raw member remains in displayPayload.
    if (m.isType(message_types::Image) && m.displayPayload) {
        // An image payload that does not read leaves the record without an image.
        try {
            m.payloadImage = readImImage(m.displayPayload->value(u"image"_s));
        } catch (const ValidationError &) {
        }
    }
    return m;
}

// For callers that would rather skip a message than fail. Only ValidationError is turned into an
// absent result; other exceptions pass through.
std::optional<ImMessage> tryReadImMessage(const QJsonValue &value) {
    try {
        return readImMessage(value);
    } catch (const ValidationError &) {
        return std::nullopt;
    }
}

ImMessagePage readImMessagePage(const QJsonValue &value) {
    schema::Object o(value);
    ImMessagePage page;
    page.items = o.required("items", schema::arrayOf(readImMessage));
    page.nextCursor = optionalField(o, "nextCursor", schema::string);
    // Optional, so callers must handle a page that does not say whether more follows.
    page.hasMore = optionalField(o, "hasMore", schema::boolean);
    return page;
}

ImMessageAroundPage readImMessageAroundPage(const QJsonValue &value) {
    schema::Object o(value);
    ImMessageAroundPage page;
    page.items = o.required("items", schema::arrayOf(readImMessage));
    // Both directions are required here, since a page around a message can be extended at either
    // end.
    page.hasMoreBefore = o.required("hasMoreBefore", schema::boolean);
    page.hasMoreAfter = o.required("hasMoreAfter", schema::boolean);
    return page;
}

// The batch response is a bare array of messages, without the object holding "items" that the
// pages have.
QList<ImMessage> readImMessageBatchResponse(const QJsonValue &value) {
    auto read = readImMessage;
    return schema::readArray(value, read);
}

ImMediaChangedNotice readImMediaChangedNotification(const QJsonValue &value) {
    schema::Object o(value);
    ImMediaChangedNotice notice;
    notice.messageId = o.required("messageId", schema::nonEmptyId);
    // Fills the outer notice through the captured reference, which flattens the nested object into
    // one struct. The returned true only gives required a value to hand back, and it is ignored
    // below.
    const auto readChange = [&notice](const QJsonValue &change) {
        schema::Object c(change);
        notice.mediaId = c.required("mediaId", schema::nonEmptyString);
        // Revisions start at 0, which keeps them above the -1 that mergeImageProjection uses for a
        // missing one.
        notice.mediaRevision = c.required("mediaRevision", schema::integerIn(0, schema::kMaxSafeInteger));
        return true;
    };
    o.required("mediaChanged", readChange);
    return notice;
}

QList<MediaUpdate> readImMessageMediaResponse(const QJsonValue &value) {
    schema::Object o(value);
    const auto readItem = [](const QJsonValue &item) {
        schema::Object i(item);
        MediaUpdate update;
        update.messageId = i.required("messageId", schema::nonEmptyId);
        // Follows the same rules as an image inside a message, so an update may carry a pending
        // image without a URL as long as it has a media id and a revision.
        update.image = i.required("image", readImImage);
        return update;
    };
    return o.required("items", schema::arrayOf(readItem));
}

} // namespace plix
