#pragma once

// Pure readers of a record's payload, for the chat rows and previews.

#include "core/messages/message_record.h"

#include <functional>

namespace plix {

// CARD: the payload's fallbackText; otherwise its text, when non-empty; else
// displayTextPreview; else "".
QString messageText(const ImMessage &record);

// The payload image of a visible IMAGE record, with url defaulting to "".
std::optional<ImImage> messageImage(const ImMessage &record);

struct ImVideo {
    QString url;
    std::optional<QString> objectKey;
    std::optional<QString> thumbnailObjectKey;
    std::optional<QString> thumbnailUrl;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> durationMs;
    bool operator==(const ImVideo &) const = default;
};
std::optional<ImVideo> messageVideo(const ImMessage &record);

struct ImVoice {
    QString url;
    std::optional<QString> objectKey;
    std::optional<double> durationMs;
    // Trimmed; absent when empty.
    std::optional<QString> transcript;
    bool operator==(const ImVoice &) const = default;
};
std::optional<ImVoice> messageVoice(const ImMessage &record);

// Text fields trimmed, empty ones absent; only previews with status "OK".
struct ImLinkPreview {
    QString url;
    QString host;
    std::optional<QString> title, description, kind, song, artist, album, imageUrl, sourceName, icon;
    std::optional<qint64> presentationVersion;
    bool operator==(const ImLinkPreview &) const = default;
};
std::optional<ImLinkPreview> readLinkPreview(const QJsonValue &value);
std::optional<ImLinkPreview> messageLinkPreview(const ImMessage &record);

// True for TEXT records whose payload format is "MARKDOWN".
bool isMarkdownMessage(const ImMessage &record);

QString stripObjectReplacementChars(const QString &text);

inline constexpr qint64 kTimeDividerGapMs = 300'000;
bool shouldShowTimeDivider(std::optional<qint64> previousMs, qint64 currentMs, qint64 gapMs = kTimeDividerGapMs);

// Translation of a locale key to the display language's text.
using Translate = std::function<QString(QStringView key)>;
// Replaces inline reaction codes of a text by their fallback text.
using InlineEmojiFallback = std::function<QString(const QString &text)>;

// Preview line for the inbox, notifications and the tray: a media
// placeholder becomes its label, a missing preview the fallback key's text.
QString localizePreview(const std::optional<QString> &preview, const Translate &translate, QStringView fallbackKey,
                        bool keepRaw = false, const InlineEmojiFallback &inlineEmoji = {});
// The same, only when `type` is a media type or CARD and `text` its placeholder.
QString localizeTypePlaceholder(QStringView type, const QString &text, const Translate &translate);
// What a quote shows: the unsent and unavailable notices, else the preview,
// else the label of its type.
QString resolveQuotePreview(const ImQuotedMessage &quote, const Translate &translate);

} // namespace plix
