// Any bytes through the message record schema and the merge: malformed input
// must be a ValidationError (or no record), never a crash or a sanitizer report.
#include "core/messages/message_schema.h"
#include "core/messages/reconcile.h"

#include "core/errors/error.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <cstddef>
#include <cstdint>

using namespace plix;

namespace {

// Merges the record into a cache that already knows a copy of it and a quote
// of it, so the rules have something to compare against.
void mergeTwice(const ImMessage &record) {
    MessageCache cache;
    ImMessage quoting = record;
    quoting.messageId = record.messageId + QStringLiteral("-q");
    quoting.conversationSeq = record.conversationSeq + 1;
    ImQuotedMessage quote;
    quote.messageId = record.messageId;
    quote.quoteState = QuoteState::Available;
    quote.image = record.payloadImage;
    quoting.quotedMessage = quote;
    cache.messages.merge(reconcileMessages(cache, {record, quoting}).items);
    ReactionUpdate reactions = reactionUpdateOf(record);
    reactions.reactionVersion = record.reactionVersion.value_or(0) + 1;
    QList<MediaUpdate> media;
    if (record.payloadImage)
        media.append({record.messageId, *record.payloadImage});
    reconcileMessages(cache, {record}, media, {reactions});
    removeMessages(cache, {record.messageId});
    reconcileMessages(cache, {record, quoting});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (document.isNull())
        return 0;
    const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    try {
        if (document.isArray()) {
            const QList<ImMessage> records = readImMessageBatchResponse(value);
            MessageCache cache;
            cache.messages.merge(reconcileMessages(cache, records).items);
            reconcileMessages(cache, records);
            return 0;
        }
        mergeTwice(readImMessage(value));
    } catch (const ValidationError &) {
    }
    try {
        (void)readImMessagePage(value);
    } catch (const ValidationError &) {
    }
    try {
        (void)readImMediaChangedNotification(value);
    } catch (const ValidationError &) {
    }
    try {
        (void)readImMessageMediaResponse(value);
    } catch (const ValidationError &) {
    }
    return 0;
}
