/*
 * Turns a catalog sticker into the JSON of a sticker message and hands it to the message sender,
 * which does the sending.
 */
#include "core/sending/sticker_send.h"

#include "core/sending/message_sender.h"

using namespace Qt::StringLiterals;

namespace plix {

QJsonObject stickerPayload(const MemeCatalogItem &sticker) {
    // Catalog ids are the service's positive integers, given as text.
    QJsonObject out{{u"source"_s, sticker.source.value_or(u"PRESET"_s)},
                    {u"memeId"_s, sticker.id.toLongLong()},
                    {u"filename"_s, sticker.filename},
                    {u"url"_s, sticker.url}};
    // Optional fields are left out when unset rather than sent empty or null.
    if (!sticker.mediaKind.isEmpty())
        out.insert(u"mediaKind"_s, sticker.mediaKind);
    if (!sticker.mediaType.isEmpty())
        out.insert(u"mediaType"_s, sticker.mediaType);
    // A double holds whole milliseconds exactly up to 2^53.
    if (sticker.durationMs)
        out.insert(u"durationMs"_s, double(*sticker.durationMs));
    return out;
}

void MessageStickerSender::sendSticker(const QString &conversationId, const MemeCatalogItem &sticker) {
    sender_.sendSticker(conversationId, stickerPayload(sticker));
}

} // namespace plix
