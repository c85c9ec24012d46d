#pragma once

// How one message is shown inside another's quote, and how successive copies
// of that view are combined.

#include "core/messages/message_record.h"

namespace plix {

// The quote view of `record`, carrying over from `previous` what the record
// alone cannot tell (the preview behind a media placeholder, images and videos
// that reach a view only through the service's quote copies).
ImQuotedMessage buildQuoteProjection(const ImMessage &record, const ImQuotedMessage *previous);

// `known` with every field `candidate` carries laid over it; a view that is no
// longer available keeps no content.
ImQuotedMessage overlayProjection(ImQuotedMessage known, const ImQuotedMessage &candidate);
// The same in place, and whether it would change `known` (so that a shared
// view is copied only when it does).
void overlayProjectionInto(ImQuotedMessage &known, const ImQuotedMessage &candidate);
bool overlayChanges(const ImQuotedMessage &known, const ImQuotedMessage &candidate);

// A quote whose media the service left out takes it from `source` when both
// show the same available version of the same message. True when filled.
bool fillDeferredMedia(ImQuotedMessage &quote, const ImQuotedMessage &source);

// True when `text` is the list placeholder of a media type or card ("[image]", ...).
bool isMediaPlaceholder(QStringView messageType, QStringView text);
bool isMediaOrCardType(QStringView messageType);

} // namespace plix
