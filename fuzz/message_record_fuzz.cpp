// Any bytes through the message record schema and the merge: malformed input
// must be a ValidationError (or no record), never a crash or a sanitizer report.
#include "core/messages/card_message.h"
#include "core/messages/catalog_schema.h"
#include "core/messages/divination_cards.h"
#include "core/messages/image_exif.h"
#include "core/messages/markdown_text.h"
#include "core/messages/message_readers.h"
#include "core/messages/message_schema.h"
#include "core/messages/mini_app_notice.h"
#include "core/messages/payload_readers.h"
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
// Every reader of a record's payload; none may throw or crash.
void readPayloads(const ImMessage &record) {
    (void)messageText(record);
    (void)messageImage(record);
    (void)messageVideo(record);
    (void)messageVoice(record);
    (void)messageLinkPreview(record);
    (void)messageSticker(record);
    (void)messageNotebookReceipt(record);
    (void)messageMomentLike(record);
    (void)messageOysterNotice(record);
    if (const auto notice = messageMiniAppNotice(record)) {
        (void)miniAppNoticeLanguage(*notice);
        (void)rewriteMiniAppNoticeActor(*notice, QStringLiteral("Ann"));
    }
    (void)looksLikeMarkdown(messageText(record));
    (void)renderMarkdownHtml(messageText(record));
    // If the payload parser gives nothing, the raw `card` object is used instead, so the card
    // parsers below still receive fuzzed data. A `card` that is not an object becomes an empty
    // one.
    CardMessagePayload card;
    if (const auto payload = parseCardMessagePayload(record))
        card = *payload;
    else if (record.displayPayload)
        card.data = record.displayPayload->value(QStringLiteral("card")).toObject();
    // Setting the type by hand spares the fuzzer from having to hit an exact type string, and runs
    // each parser on its own type as well as on the others'.
    for (const QStringView type : {card_types::OnboardingChoiceList, card_types::GroupInvite,
                                   card_types::ProactiveOutreachFeatureEntry, card_types::MetaphysicsRandomDraw}) {
        card.type = type.toString();
        (void)parseChoiceListCard(card);
        (void)parseGroupInviteCard(card);
        (void)parseProactiveOutreachFeatureEntryCard(card);
        if (const auto draw = parseMetaphysicsDrawCard(card)) {
            (void)qianFromDrawCard(*draw);
            (void)tarotFromDrawCard(*draw);
        }
    }
    // If `action` is absent, this passes an undefined JSON value, which the resolver has to accept
    // too.
    if (record.displayPayload)
        (void)resolveCardAction(record.displayPayload->value(QStringLiteral("action")));
}

// Takes one record through a sequence of cache operations: a first merge together with a message
// quoting it, a repeat with media and reaction updates, a removal, and a final arrival of both.
// The results of the later calls are dropped, since only a crash or an unexpected exception
// matters.
void mergeTwice(const ImMessage &record) {
    readPayloads(record);
    MessageCache cache;
    ImMessage quoting = record;
    // A derived id and the next sequence number make this a separate, later message: record "m" at
    // 7 is quoted by "m-q" at 8.
    quoting.messageId = record.messageId + QStringLiteral("-q");
    quoting.conversationSeq = record.conversationSeq + 1;
    ImQuotedMessage quote;
    quote.messageId = record.messageId;
    quote.quoteState = QuoteState::Available;
    // The quote carries the same image as the record, so the media update below concerns an image
    // that also appears inside a quote.
    quote.image = record.payloadImage;
    quoting.quotedMessage = quote;
    // Merged back into the cache so that the following calls start from stored copies of both
    // messages.
    cache.messages.merge(reconcileMessages(cache, {record, quoting}).items);
    ReactionUpdate reactions = reactionUpdateOf(record);
    // One above the record's own version, with a missing version counted as 0, so the update is
    // newer than the state it meets.
    reactions.reactionVersion = record.reactionVersion.value_or(0) + 1;
    QList<MediaUpdate> media;
    if (record.payloadImage)
        media.append({record.messageId, *record.payloadImage});
    reconcileMessages(cache, {record}, media, {reactions});
    removeMessages(cache, {record.messageId});
    reconcileMessages(cache, {record, quoting});
}

// Every row is found where it is: the index and the rows agree.
void checkIndexed(const MessageList &list) {
    for (qsizetype row = 0; row < list.size(); ++row) {
        if (list.lookup(list.at(row).messageId).position != row)
            __builtin_trap();
    }
}

// The batch as the user's own sends: each record with a client id is first a
// local echo, which the merged copy then takes over.
void mergeOverEchoes(const QList<ImMessage> &records) {
    MessageCache cache;
    for (const ImMessage &record : records) {
        if (!record.clientMessageId)
            continue;
        ImMessage echo = record;
        echo.messageId = *record.clientMessageId;
        cache.messages.addPending(echo);
    }
    cache.messages.merge(reconcileMessages(cache, records).items);
    checkIndexed(cache.messages);
    cache.messages.merge(records);
    checkIndexed(cache.messages);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (document.isNull())
        return 0;
    const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    try {
        (void)readMemeCatalog(value);
    } catch (const ValidationError &) {
    }
    try {
        if (document.isArray()) {
            const QList<ImMessage> records = readImMessageBatchResponse(value);
            MessageCache cache;
            cache.messages.merge(reconcileMessages(cache, records).items);
            reconcileMessages(cache, records);
            mergeOverEchoes(records);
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
        (void)readImReactionCatalog(value);
    } catch (const ValidationError &) {
    }
    try {
        (void)readImImageExif(value);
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
