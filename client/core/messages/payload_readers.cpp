/*
 * Extracts typed values from named members of a message's display payload. Each public function
 * passes a member name and a reader to readPayloadMember, which turns a missing member or a
 * ValidationError into nullopt. The readers check the wire form and throw; rules that span several
 * entries, such as dropping repeated paths or refusing an empty list, are applied afterwards in
 * the public functions. Apart from one compiled pattern, nothing is kept between calls.
 */
#include "core/messages/payload_readers.h"

#include "core/env/server_timestamp.h"
#include "core/schema/schema.h"
#include "core/text/trim.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// Zero is out of range, so a count or duration of 0 fails to validate like a negative one.
qint64 positiveInteger(const QJsonValue &value) { return schema::integerIn(1, schema::kMaxSafeInteger)(value); }

// Reads `member` of the record's payload with `read`; nothing when it does not validate.
template<typename Read>
auto readPayloadMember(const ImMessage &record, const QString &member, Read &&read)
    -> std::optional<schema::ReadResult<Read>> {
    if (!record.displayPayload)
        return std::nullopt;
    const QJsonValue value = record.displayPayload->value(member);
    // An absent member and an explicit null are treated alike and never reach the reader.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    try {
        return std::invoke(read, value);
    } catch (const ValidationError &) {
        return std::nullopt;
    }
}

// Text that is blank after trimming becomes absent, so callers need to test for presence alone.
std::optional<QString> trimmedOrNull(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    QString trimmed = trim(*text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// The source is read first because it decides which fields are required: RANDOM stickers need a
// result, variant and still image, the others a memeId.
ImSticker readSticker(const QJsonValue &value) {
    schema::Object o(value);
    ImSticker sticker;
    sticker.source = o.required("source", schema::oneOf({u"PRESET", u"CUSTOM", u"RANDOM"}));
    const auto mediaKind = schema::oneOf({u"STATIC_IMAGE", u"MOTION"});
    const auto mediaType = schema::oneOf({u"image/webp", u"image/gif"});
    if (sticker.source == u"RANDOM") {
        sticker.kind = o.required("kind", schema::oneOf({u"rps", u"dice", u"food"}));
        sticker.result = o.required("result", schema::nonEmptyString);
        sticker.label = trimmedOrNull(o.optional("label", schema::string));
        sticker.variant = o.required("variant", schema::nonEmptyString);
        sticker.assetVersion = o.required("assetVersion", schema::nonEmptyString);
        sticker.filename = o.required("filename", schema::nonEmptyString);
        sticker.url = o.required("url", schema::nonEmptyString);
        sticker.stillUrl = o.required("stillUrl", schema::nonEmptyString);
        sticker.durationMs = o.required("durationMs", positiveInteger);
        // These two are checked but not stored: a wrong value still rejects the sticker, while a
        // valid one leaves the fields of a random sticker empty.
        o.optional("mediaKind", mediaKind);
        o.optional("mediaType", mediaType);
        return sticker;
    }
    sticker.memeId = o.required("memeId", positiveInteger);
    // Unlike for random stickers, the filename may be empty here, but the member must be present.
    sticker.filename = o.required("filename", schema::string);
    sticker.url = o.required("url", schema::nonEmptyString);
    // Validated for its type and then dropped, as ImSticker has no place for it.
    o.optional("description", schema::string);
    sticker.mediaKind = o.optional("mediaKind", mediaKind);
    sticker.mediaType = o.optional("mediaType", mediaType);
    sticker.durationMs = o.optional("durationMs", positiveInteger);
    return sticker;
}

// One receipt line as it came over the wire, before paths are made unique and titles and actions
// are given their defaults.
struct ReceiptEntry {
    QString path;
    std::optional<QString> title;
    std::optional<QString> paper;
    QString updatedAt;
    std::optional<QString> action;
};

QList<ReceiptEntry> readReceipt(const QJsonValue &value) {
    schema::Object o(value);
    // The version is tested before the items are read, so the items of another version need not
    // validate. The empty list given here becomes nullopt in messageNotebookReceipt.
    if (o.required("v", schema::integer) != 1)
        return {};
    const auto readEntry = [](const QJsonValue &item) {
        schema::Object i(item);
        ReceiptEntry entry;
        entry.path = i.required("path", schema::nonEmptyString);
        entry.title = i.optional("title", schema::string);
        entry.paper = i.optional("paper", schema::string);
        entry.updatedAt = i.required("updatedAt", schema::nonEmptyString);
        // The kind is checked but ignored; messageNotebookReceipt derives it from the path.
        i.optional("kind", schema::string);
        entry.action = i.optional("action", schema::string);
        return entry;
    };
    return o.required("items", schema::arrayOf(readEntry));
}

// The last path segment without its extension; a leading dot is no extension.
QString noteNameOf(const QString &path) {
    // For example "/trips/plan.v2.md" gives "plan.v2", since the last dot alone is cut, and
    // "/.draft" stays ".draft" because its dot is at index 0.
    QString name = path.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    return name;
}

ImMomentLike readMomentLike(const QJsonValue &value) {
    schema::Object o(value);
    ImMomentLike like;
    // The people are read leniently: a missing, invalid or blank id or name is left absent and
    // does not cost the whole notice.
    like.likerUserNo = trimmedOrNull(o.lenient("likerUserNo", schema::id));
    like.likerName = trimmedOrNull(o.lenient("likerName", schema::string));
    like.ownerUserNo = trimmedOrNull(o.lenient("ownerUserNo", schema::id));
    like.ownerName = trimmedOrNull(o.lenient("ownerName", schema::string));
    const qint64 count = o.lenient("count", positiveInteger).value_or(0);
    const auto readItem = [](const QJsonValue &item) {
        schema::Object i(item);
        ImMomentLikeItem entry;
        entry.momentId = i.required("momentId", schema::nonEmptyId);
        entry.excerpt = i.lenient("excerpt", schema::string).value_or(QString());
        const auto readImage = [](const QJsonValue &image) {
            schema::Object m(image);
            // The url is what the thumbnail needs; the other members are checked without being
            // kept. As the image is read leniently, a failure here removes the thumbnail and keeps
            // the item.
            const QString url = m.required("url", schema::string);
            m.optional("objectKey", schema::string);
            m.optional("width", schema::number);
            m.optional("height", schema::number);
            return url;
        };
        entry.thumbnailUrl = trimmedOrNull(i.lenient("image", readImage));
        return entry;
    };
    like.items = o.required("items", schema::arrayOf(readItem));
    // An unreadable count starts as 0 and is raised to the number of items: a count of 5 with 2
    // items stays 5, a count of 1 with 3 items becomes 3.
    like.count = std::max(count, qint64(like.items.size()));
    return like;
}

ImOysterNotice readOysterNotice(const QJsonValue &value) {
    // Static, so the pattern is compiled once and the lambda below can use it without a capture.
    static const QRegularExpression spaceNoPattern(u"^[A-Za-z0-9_-]{1,64}$"_s);
    schema::Object o(value);
    ImOysterNotice notice;
    notice.kind = o.required("kind", schema::oneOf({u"MATURE", u"HARVEST", u"STOLEN", u"FURNITURE"}));
    notice.spaceNo = o.required("spaceNo", schema::where(schema::string, [](const QString &text) {
        return spaceNoPattern.match(text).hasMatch();
    }, "invalid space number"));
    notice.count = o.required("count", positiveInteger);
    // These are read with optional and not lenient: a value that is present but invalid rejects
    // the notice.
    notice.rewardId = o.optional("rewardId", schema::stringLength(1, 64));
    notice.category = o.optional("category", schema::oneOf({u"R", u"SR", u"SSR", u"FURNITURE"}));
    notice.visitClaimId = o.optional("visitClaimId", schema::stringLength(1, 128));
    return notice;
}

} // namespace

std::optional<ImSticker> messageSticker(const ImMessage &record) {
    // The sticker is the one payload here tied to a message type; the other functions go by the
    // payload member alone.
    if (!record.isType(message_types::Sticker))
        return std::nullopt;
    return readPayloadMember(record, u"sticker"_s, readSticker);
}

std::optional<QList<ImNotebookReceiptItem>> messageNotebookReceipt(const ImMessage &record) {
    const auto entries = readPayloadMember(record, u"notebookReceipt"_s, readReceipt);
    if (!entries)
        return std::nullopt;
    QList<ImNotebookReceiptItem> items;
    std::optional<ImNotebookReceiptItem> scratch;
    QSet<QString> seen;
    for (const ReceiptEntry &entry : *entries) {
        // The first entry for a path wins; later ones are ignored even if their time is newer.
        if (seen.contains(entry.path))
            continue;
        seen.insert(entry.path);
        ImNotebookReceiptItem item;
        item.path = entry.path;
        item.paper = entry.paper;
        // Anything other than "created", including a missing action, counts as an update.
        item.action = entry.action == u"created" ? u"created"_s : u"updated"_s;
        item.updatedAtMs = parseServerTimestampMs(entry.updatedAt);
        const QString title = trim(entry.title.value_or(QString()));
        // The scratch page is held back until the loop ends, so it comes last wherever it stood.
        // Its title may stay empty, while a note without a title takes its file name.
        if (entry.path == kNotebookScratchPath) {
            item.kind = u"scratch"_s;
            item.title = title;
            scratch = std::move(item);
            continue;
        }
        item.kind = u"note"_s;
        item.title = title.isEmpty() ? noteNameOf(entry.path) : title;
        items.append(std::move(item));
    }
    if (scratch)
        items.append(std::move(*scratch));
    if (items.isEmpty())
        return std::nullopt;
    return items;
}

std::optional<ImMomentLike> messageMomentLike(const ImMessage &record) {
    auto like = readPayloadMember(record, u"momentLike"_s, readMomentLike);
    // A like without items has nothing to show, so it is treated as absent even when its count is
    // positive.
    if (!like || like->items.isEmpty())
        return std::nullopt;
    return like;
}

std::optional<ImOysterNotice> messageOysterNotice(const ImMessage &record) {
    return readPayloadMember(record, u"oysterNotice"_s, readOysterNotice);
}

} // namespace plix
