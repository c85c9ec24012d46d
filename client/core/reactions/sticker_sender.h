#pragma once

#include "core/messages/catalog_schema.h"

#include <QtCore/QString>

namespace plix {

// Where a chosen sticker goes: the sending flow implements it (the local
// echo, the send, retries). The sticker panel only hands the choice over.
class StickerSender {
public:
    virtual ~StickerSender() = default;
    virtual void sendSticker(const QString &conversationId, const MemeCatalogItem &sticker) = 0;
};

} // namespace plix
