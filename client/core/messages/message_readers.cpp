/*
 * Turns a stored message record into the values a chat row, preview line or quote displays. The
 * media and link readers check the message type or status first, then pull typed fields out of the
 * JSON payload, and give nothing when a field they cannot do without is missing or malformed.
 * Small helpers decide what counts as present, so the choice of helper sets how strict a field is.
 * The preview functions work on plain text instead, swapping bracketed placeholders for translated
 * labels through the caller's translate function. No state is kept between calls.
 */
#include "core/messages/message_readers.h"

#include "core/messages/quote_projection.h"
#include "core/schema/schema.h"
#include "core/text/trim.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// Gate shared by the video and voice readers: the type must match and the member must be a JSON
// object, so callers can look up keys without further checks.
std::optional<QJsonObject> payloadMember(const ImMessage &record, QStringView type, const QString &member) {
    if (!record.isType(type) || !record.displayPayload)
        return std::nullopt;
    const QJsonValue value = record.displayPayload->value(member);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

// Keeps an empty or padded string as it is; only a missing or non-string value is absent. Use
// trimmedOrAbsent where blank text must count as missing.
std::optional<QString> optionalString(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QString> trimmedOrAbsent(const QJsonObject &object, const QString &key) {
    const auto text = optionalString(object, key);
    if (!text)
        return std::nullopt;
    QString trimmed = trim(*text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// A positive number, or a string holding one; anything else is absent.
std::optional<double> positive(const QJsonValue &value, bool acceptString) {
    double n = 0;
    if (value.isDouble()) {
        n = value.toDouble();
    } else if (acceptString && value.isString()) {
        bool ok = false;
        // With acceptString, " 1500 " gives 1500, while "1500ms" fails to parse and is absent.
        n = trim(value.toString()).toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Parsing a string can yield infinity or NaN with ok set, so both are rejected here along with
    // zero and negatives.
    if (!std::isfinite(n) || !(n > 0))
        return std::nullopt;
    return n;
}

} // namespace

QString messageText(const ImMessage &record) {
    if (record.displayPayload) {
        const QString key = record.isType(message_types::Card) ? u"fallbackText"_s : u"text"_s;
        // toString gives "" for a missing or non-string member, so a malformed payload falls
        // through to the preview just as an empty text does.
        QString text = record.displayPayload->value(key).toString();
        if (!text.isEmpty())
            return text;
    }
    return record.displayTextPreview.value_or(QString());
}

// Reads payloadImage rather than the raw payload, since merges update only that copy. The url
// default goes into a local copy and leaves the record unchanged.
std::optional<ImImage> messageImage(const ImMessage &record) {
    if (record.isTerminal() || !record.isType(message_types::Image) || !record.payloadImage)
        return std::nullopt;
    ImImage image = *record.payloadImage;
    if (!image.url)
        image.url = QString();
    return image;
}

std::optional<ImVideo> messageVideo(const ImMessage &record) {
    const auto video = payloadMember(record, message_types::Video, u"video"_s);
    if (!video)
        return std::nullopt;
    // The url is the one required field; a blank one drops the whole video, whereas a bad size or
    // duration only leaves that field empty.
    const auto url = trimmedOrAbsent(*video, u"url"_s);
    if (!url)
        return std::nullopt;
    ImVideo result;
    result.url = *url;
    result.objectKey = optionalString(*video, u"objectKey"_s);
    result.thumbnailObjectKey = optionalString(*video, u"thumbnailObjectKey"_s);
    result.thumbnailUrl = optionalString(*video, u"thumbnailUrl"_s);
    result.width = positive(video->value(u"width"_s), false);
    result.height = positive(video->value(u"height"_s), false);
    // Only the duration may also arrive as a string; a width of "640" is absent.
    result.durationMs = positive(video->value(u"durationMs"_s), true);
    return result;
}

std::optional<ImVoice> messageVoice(const ImMessage &record) {
    const auto audio = payloadMember(record, message_types::Voice, u"audio"_s);
    if (!audio)
        return std::nullopt;
    const auto url = optionalString(*audio, u"url"_s);
    if (!url || url->isEmpty())
        return std::nullopt;
    const QJsonValue duration = audio->value(u"durationMs"_s);
    const auto durationMs = positive(duration, false);
    // A missing or null duration is fine, but one that is present and unusable, such as 0 or
    // "1200", rejects the whole voice message.
    if (!duration.isUndefined() && !duration.isNull() && !durationMs)
        return std::nullopt;
    ImVoice voice;
    voice.url = *url;
    voice.objectKey = optionalString(*audio, u"objectKey"_s);
    voice.durationMs = durationMs;
    voice.transcript = trimmedOrAbsent(*audio, u"transcript"_s);
    return voice;
}

// Needs the exact status "OK" plus a non-blank url and host; the other text fields are optional.
std::optional<ImLinkPreview> readLinkPreview(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    if (o.value(u"status"_s).toString() != u"OK")
        return std::nullopt;
    const auto url = trimmedOrAbsent(o, u"url"_s);
    const auto host = trimmedOrAbsent(o, u"host"_s);
    if (!url || !host)
        return std::nullopt;
    ImLinkPreview preview;
    preview.url = *url;
    preview.host = *host;
    preview.title = trimmedOrAbsent(o, u"title"_s);
    preview.description = trimmedOrAbsent(o, u"description"_s);
    preview.kind = trimmedOrAbsent(o, u"kind"_s);
    preview.song = trimmedOrAbsent(o, u"song"_s);
    preview.artist = trimmedOrAbsent(o, u"artist"_s);
    preview.album = trimmedOrAbsent(o, u"album"_s);
    preview.imageUrl = trimmedOrAbsent(o, u"imageUrl"_s);
    preview.sourceName = trimmedOrAbsent(o, u"sourceName"_s);
    preview.icon = trimmedOrAbsent(o, u"icon"_s);
    const QJsonValue version = o.value(u"presentationVersion"_s);
    // An absent or null version is accepted, but a present one must be a positive integer or the
    // whole preview is dropped.
    if (!version.isUndefined() && !version.isNull()) {
        try {
            const qint64 n = schema::integer(version);
            if (n <= 0)
                return std::nullopt;
            preview.presentationVersion = n;
        } catch (const ValidationError &) {
            // Catching the error here lets callers treat a bad version like any other unusable
            // preview.
            return std::nullopt;
        }
    }
    return preview;
}

std::optional<ImLinkPreview> messageLinkPreview(const ImMessage &record) {
    if (!record.displayPayload || record.isTerminal())
        return std::nullopt;
    // A payload without the member yields an undefined value, which readLinkPreview turns into
    // nothing.
    return readLinkPreview(record.displayPayload->value(u"linkPreview"_s));
}

bool isMarkdownMessage(const ImMessage &record) {
    return record.isType(message_types::Text) && record.displayPayload
        && record.displayPayload->value(u"format"_s).toString() == u"MARKDOWN";
}

QString stripObjectReplacementChars(const QString &text) {
    QString result = text;
    // Removes every U+FFFC, the character that marks an embedded object in text.
    result.remove(QChar(0xFFFC));
    return result;
}

bool shouldShowTimeDivider(std::optional<qint64> previousMs, qint64 currentMs, qint64 gapMs) {
    // The first message always gets a divider. The comparison is strict: with a gap of 300000 ms,
    // a difference of exactly 300000 shows none and 300001 shows one. A current time before the
    // previous one shows none.
    return !previousMs || currentMs - *previousMs > gapMs;
}

namespace {

struct Placeholder {
    QStringView text;
    QStringView key;
};
// Placeholder texts and the locale keys of their labels. localizeTypePlaceholder relies on this
// table holding each text that isMediaPlaceholder accepts.
constexpr Placeholder kPlaceholders[] = {
    {u"[image]", u"conversations.previewImage"}, {u"[voice]", u"conversations.previewVoice"},
    {u"[sticker]", u"conversations.previewSticker"}, {u"[card]", u"conversations.previewCard"},
    {u"[video]", u"conversations.previewVideo"},
};

// The label of a quote without a preview, by its message type.
constexpr std::pair<QStringView, QStringView> kTypeLabels[] = {
    {message_types::Image, u"conversations.previewImage"}, {message_types::Video, u"conversations.previewVideo"},
    {message_types::Voice, u"conversations.previewVoice"}, {message_types::Card, u"conversations.previewCard"},
    {message_types::Sticker, u"conversations.previewSticker"},
};

// Matches the whole text exactly, so "[image] hello" is not a placeholder and stays as written.
std::optional<QStringView> placeholderKey(QStringView text) {
    for (const Placeholder &p : kPlaceholders) {
        if (p.text == text)
            return p.key;
    }
    return std::nullopt;
}

} // namespace

QString localizePreview(const std::optional<QString> &preview, const Translate &translate, QStringView fallbackKey,
                        bool keepRaw, const InlineEmojiFallback &inlineEmoji) {
    if (!preview || preview->isEmpty())
        return translate(fallbackKey);
    // Checked before keepRaw, so a placeholder becomes its label even when the caller asks for raw
    // text.
    if (const auto key = placeholderKey(*preview))
        return translate(*key);
    if (keepRaw || !inlineEmoji)
        return *preview;
    return inlineEmoji(*preview);
}

QString localizeTypePlaceholder(QStringView type, const QString &text, const Translate &translate) {
    if (!isMediaOrCardType(type) || !isMediaPlaceholder(type, text))
        return text;
    // Dereferenced without a check: a placeholder accepted above but missing from kPlaceholders
    // would be undefined behaviour, so extend both together.
    return translate(*placeholderKey(text));
}

QString resolveQuotePreview(const ImQuotedMessage &quote, const Translate &translate) {
    // The state is tested before the content, so a preview still held by a recalled or unavailable
    // quote is not shown.
    if (quote.quoteState == QuoteState::Recalled)
        return translate(u"messages.quoteRecalled");
    if (quote.quoteState == QuoteState::Unavailable)
        return translate(u"messages.quoteUnavailable");
    const QString type = quote.messageType.value_or(QString());
    // A preview that is merely the type's placeholder is passed over, so "[image]" on an IMAGE
    // quote ends up as the translated label below.
    if (quote.contentPreview && !quote.contentPreview->isEmpty() && !isMediaPlaceholder(type, *quote.contentPreview))
        return *quote.contentPreview;
    for (const auto &[placeholderType, key] : kTypeLabels) {
        if (type == placeholderType)
            return translate(key);
    }
    // Reached by types without a label, for example a TEXT quote with no preview.
    return QString();
}

} // namespace plix
