#include "core/messages/quote_projection.h"

#include "core/messages/message_rules.h"

using namespace Qt::StringLiterals;

namespace plix {

namespace {

template<typename T>
void overlay(std::optional<T> &into, const std::optional<T> &from) {
    if (from)
        into = from;
}

} // namespace

bool isMediaOrCardType(QStringView type) {
    return type == message_types::Image || type == message_types::Video || type == message_types::Voice
        || type == message_types::Sticker || type == message_types::Card;
}

bool isMediaPlaceholder(QStringView type, QStringView text) {
    if (type == message_types::Image)
        return text == u"[image]";
    if (type == message_types::Video)
        return text == u"[video]";
    if (type == message_types::Voice)
        return text == u"[voice]";
    if (type == message_types::Sticker)
        return text == u"[sticker]";
    if (type == message_types::Card)
        return text == u"[card]";
    return false;
}

ImQuotedMessage buildQuoteProjection(const ImMessage &record, const ImQuotedMessage *previous) {
    ImQuotedMessage view;
    view.messageId = record.messageId;
    view.conversationSeq = record.conversationSeq;
    view.currentVersion = record.currentVersion;
    view.quoteState = quoteStateForStatus(record.displayStatus);
    if (record.displayStatus && *record.displayStatus != DisplayStatus::Unknown)
        view.sourceDisplayStatus = record.displayStatus;
    const bool managedImage = record.isType(message_types::Image) && record.payloadImage
        && record.payloadImage->isManaged();
    if (managedImage)
        view.messageType = record.messageType;
    if (view.quoteState != QuoteState::Available)
        return view;
    const bool placeholder = record.displayTextPreview && isMediaOrCardType(record.messageType)
        && isMediaPlaceholder(record.messageType, *record.displayTextPreview);
    if (!placeholder)
        view.contentPreview = record.displayTextPreview;
    else if (previous)
        view.contentPreview = previous->contentPreview;
    if (managedImage)
        view.image = record.payloadImage;
    return view;
}

ImQuotedMessage overlayProjection(const ImQuotedMessage &known, const ImQuotedMessage &candidate) {
    ImQuotedMessage result = known;
    result.messageId = candidate.messageId;
    result.quoteState = candidate.quoteState;
    overlay(result.currentVersion, candidate.currentVersion);
    overlay(result.conversationSeq, candidate.conversationSeq);
    overlay(result.senderParticipantId, candidate.senderParticipantId);
    overlay(result.senderDisplayName, candidate.senderDisplayName);
    overlay(result.messageType, candidate.messageType);
    overlay(result.sourceDisplayStatus, candidate.sourceDisplayStatus);
    overlay(result.contentPreview, candidate.contentPreview);
    overlay(result.shareCardPreview, candidate.shareCardPreview);
    overlay(result.mediaDeferred, candidate.mediaDeferred);
    overlay(result.image, candidate.image);
    overlay(result.video, candidate.video);
    if (result.quoteState != QuoteState::Available) {
        result.contentPreview.reset();
        result.shareCardPreview.reset();
        result.image.reset();
        result.video.reset();
    }
    return result;
}

bool fillDeferredMedia(ImQuotedMessage &quote, const ImQuotedMessage &source) {
    if (quote.messageId != source.messageId || quote.currentVersion != source.currentVersion
        || quote.messageType != source.messageType || quote.quoteState != QuoteState::Available
        || source.quoteState != QuoteState::Available)
        return false;
    if (!quote.image)
        quote.image = source.image;
    if (!quote.video)
        quote.video = source.video;
    return true;
}

} // namespace plix
