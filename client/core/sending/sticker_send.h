#pragma once

#include "core/reactions/sticker_sender.h"

#include <QtCore/QJsonObject>

namespace plix {

class MessageSender;

// The sticker message's payload for a catalog item: what the service needs
// to check it and what every member's row draws.
QJsonObject stickerPayload(const MemeCatalogItem &sticker);

// The sticker panel's choice goes out through the send path: a local echo at
// once, a send that does not wait for the texts, the same retries.
class MessageStickerSender final : public StickerSender {
public:
    explicit MessageStickerSender(MessageSender &sender) : sender_(sender) {}
    void sendSticker(const QString &conversationId, const MemeCatalogItem &sticker) override;

private:
    MessageSender &sender_;
};

} // namespace plix
