/*
 * Builds the view of a message that other messages show as a quote, and lays newer views over
 * older ones. buildQuoteProjection sets just what the record tells and leaves the rest absent;
 * overlaying then keeps the known value for each absent field. overlayChanges and
 * overlayProjectionInto walk the same field list, so the test and the edit agree.
 * fillDeferredMedia covers quotes that arrived without their media.
 */
#include "core/messages/quote_projection.h"

#include "core/messages/message_rules.h"

using namespace Qt::StringLiterals;

namespace plix {

bool isMediaOrCardType(QStringView type) {
    return type == message_types::Image || type == message_types::Video || type == message_types::Voice
        || type == message_types::Sticker || type == message_types::Card;
}

// The text must be the placeholder of the same type: "[image]" on a video is ordinary text.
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
    // An unknown status is left absent, so an overlay keeps the status known before.
    if (record.displayStatus && *record.displayStatus != DisplayStatus::Unknown)
        view.sourceDisplayStatus = record.displayStatus;
    // The type is set for managed images alone; for other messages an overlay keeps the type that
    // a quote copy supplied.
    const bool managedImage = record.isType(message_types::Image) && record.payloadImage
        && record.payloadImage->isManaged();
    if (managedImage)
        view.messageType = record.messageType;
    // A view that is not available leaves here, before any preview or image is set.
    if (view.quoteState != QuoteState::Available)
        return view;
    const bool placeholder = record.displayTextPreview && isMediaOrCardType(record.messageType)
        && isMediaPlaceholder(record.messageType, *record.displayTextPreview);
    // A placeholder says less than the preview of an earlier view, so that one is carried over.
    // Without an earlier view the preview stays absent and the overlay keeps what is known.
    if (!placeholder)
        view.contentPreview = record.displayTextPreview;
    else if (previous)
        view.contentPreview = previous->contentPreview;
    if (managedImage)
        view.image = record.payloadImage;
    return view;
}

namespace {

// Calls visit(knownField, candidateField, isContent) for every field a
// candidate view lays over the known one; content goes when a view is no
// longer available.
template<typename Known, typename Visit>
void forEachOverlaidField(Known &known, const ImQuotedMessage &candidate, Visit &&visit) {
    // A new field of the view has to be listed here to be compared and copied. messageId and
    // quoteState are missing because both callers handle them unconditionally.
    visit(known.currentVersion, candidate.currentVersion, false);
    visit(known.conversationSeq, candidate.conversationSeq, false);
    visit(known.senderParticipantId, candidate.senderParticipantId, false);
    visit(known.senderDisplayName, candidate.senderDisplayName, false);
    visit(known.messageType, candidate.messageType, false);
    visit(known.sourceDisplayStatus, candidate.sourceDisplayStatus, false);
    visit(known.contentPreview, candidate.contentPreview, true);
    visit(known.shareCardPreview, candidate.shareCardPreview, true);
    visit(known.mediaDeferred, candidate.mediaDeferred, false);
    visit(known.image, candidate.image, true);
    visit(known.video, candidate.video, true);
}

} // namespace

bool overlayChanges(const ImQuotedMessage &known, const ImQuotedMessage &candidate) {
    const bool clearsContent = candidate.quoteState != QuoteState::Available;
    bool changed = known.quoteState != candidate.quoteState || known.messageId != candidate.messageId;
    forEachOverlaidField(known, candidate, [&](const auto &into, const auto &from, bool content) {
        // Mirrors the two branches of overlayProjectionInto: clearing changes a field that holds a
        // value, and laying over changes one whose new value is present and different.
        if (!changed)
            changed = content && clearsContent ? into.has_value() : from && !(into == from);
    });
    return changed;
}

void overlayProjectionInto(ImQuotedMessage &known, const ImQuotedMessage &candidate) {
    const bool clearsContent = candidate.quoteState != QuoteState::Available;
    known.messageId = candidate.messageId;
    known.quoteState = candidate.quoteState;
    forEachOverlaidField(known, candidate, [&](auto &into, const auto &from, bool content) {
        if (content && clearsContent)
            into.reset();
        else if (from)
            into = from;
    });
}

ImQuotedMessage overlayProjection(ImQuotedMessage known, const ImQuotedMessage &candidate) {
    overlayProjectionInto(known, candidate);
    return known;
}

bool fillDeferredMedia(ImQuotedMessage &quote, const ImQuotedMessage &source) {
    // Equal versions include the case where both are absent. The result reports that the views
    // match, so it is true even when there was no media to take.
    if (quote.messageId != source.messageId || quote.currentVersion != source.currentVersion
        || quote.messageType != source.messageType || quote.quoteState != QuoteState::Available
        || source.quoteState != QuoteState::Available)
        return false;
    // Media the quote already has is kept; just the gaps are filled.
    if (!quote.image)
        quote.image = source.image;
    if (!quote.video)
        quote.video = source.video;
    return true;
}

} // namespace plix
