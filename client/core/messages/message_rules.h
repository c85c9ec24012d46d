#pragma once

// The small pure rules every merge of message copies is built on.

#include "core/messages/message_record.h"

namespace plix {

struct VersionState {
    std::optional<qint64> currentVersion;
    bool terminal = false;
};

// A terminal copy is never replaced by a visible one; otherwise a copy is
// taken unless both carry versions and the candidate's is lower.
bool acceptsMessageVersion(const VersionState &known, const VersionState &candidate);

// Which of two copies of a managed image to keep (media revisions only grow,
// and a ready image with a URL is not given up for a pending one).
const ImImage &mergeImageProjection(const ImImage &known, const ImImage &candidate);
std::optional<ImImage> mergeImageProjection(const std::optional<ImImage> &known,
                                            const std::optional<ImImage> &candidate);

bool isPendingImage(const ImImage &image);

// RECALLED → Recalled; NORMAL, EDITED → Available; missing, unknown or other
// terminal → Unavailable.
QuoteState quoteStateForStatus(std::optional<DisplayStatus> status);

} // namespace plix
