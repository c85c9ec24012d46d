/*
 * Decides which of two copies of a message or image is kept when they meet, and sorts images and
 * statuses into the states that shape what is shown. The functions are pure comparisons with no
 * stored state.
 */
#include "core/messages/message_rules.h"

namespace plix {

bool acceptsMessageVersion(const VersionState &known, const VersionState &candidate) {
    if (known.terminal && !candidate.terminal)
        return false;
    if (!known.currentVersion || !candidate.currentVersion)
        return true;
    return *candidate.currentVersion >= *known.currentVersion;
}

// Returns a reference to one of its arguments, so both must outlive the result.
const ImImage &mergeImageProjection(const ImImage &known, const ImImage &candidate) {
    if (!known.mediaId || !candidate.mediaId || *known.mediaId != *candidate.mediaId)
        return candidate;
    // Without a revision it would count as -1 below and lose to a numbered copy, so this final
    // state is accepted first.
    if (candidate.state == ImageState::Unavailable && !candidate.mediaRevision)
        return candidate;
    const qint64 knownRevision = known.mediaRevision.value_or(-1);
    const qint64 candidateRevision = candidate.mediaRevision.value_or(-1);
    if (candidateRevision < knownRevision)
        return known;
    if (candidateRevision == knownRevision && known.isReady()) {
        // At equal revisions, a ready image with a URL beats a pending copy; a pending copy with a
        // higher revision still wins.
        const bool candidateWorse = candidate.state == ImageState::Pending
            || candidate.state == ImageState::UnavailableRetrying
            || (candidate.isReady() && !candidate.hasUrl() && known.hasUrl());
        if (candidateWorse)
            return known;
    }
    return candidate;
}

std::optional<ImImage> mergeImageProjection(const std::optional<ImImage> &known,
                                            const std::optional<ImImage> &candidate) {
    if (!known)
        return candidate;
    if (!candidate)
        return known;
    return mergeImageProjection(*known, *candidate);
}

bool isPendingImage(const ImImage &image) {
    if (image.state == ImageState::Pending || image.state == ImageState::UnavailableRetrying)
        return true;
    // An image with no state counts as ready, so a media id without a URL means the URL is still
    // to come.
    return image.isReady() && image.mediaId && !image.hasUrl();
}

QuoteState quoteStateForStatus(std::optional<DisplayStatus> status) {
    if (!status)
        return QuoteState::Unavailable;
    switch (*status) {
    case DisplayStatus::Normal:
    case DisplayStatus::Edited:
        return QuoteState::Available;
    case DisplayStatus::Recalled:
        return QuoteState::Recalled;
    default:
        return QuoteState::Unavailable;
    }
}

} // namespace plix
