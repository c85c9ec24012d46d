#pragma once

// Readers of the payloads that system lines and stickers carry: each gives the
// valid value or nothing, never throws.

#include "core/messages/message_record.h"

namespace plix {

struct ImSticker {
    // PRESET or CUSTOM (from the catalog), or RANDOM.
    QString source;
    QString filename;
    QString url;
    // Catalog stickers.
    std::optional<qint64> memeId;
    std::optional<QString> mediaKind;
    std::optional<QString> mediaType;
    std::optional<qint64> durationMs;
    // Random stickers; the label only when non-empty.
    std::optional<QString> kind, result, label, variant, assetVersion, stillUrl;
    bool operator==(const ImSticker &) const = default;
};
std::optional<ImSticker> messageSticker(const ImMessage &record);

struct ImNotebookReceiptItem {
    QString path;
    QString title;
    // "scratch" for the scratch page, else "note".
    QString kind;
    // "created" or "updated".
    QString action;
    std::optional<QString> paper;
    // NaN when the time does not read.
    double updatedAtMs = 0;
    bool operator==(const ImNotebookReceiptItem &) const = default;
};
inline constexpr QStringView kNotebookScratchPath = u"/notebook.md";
// Version 1 only; each path once, the scratch page last; nothing without items.
std::optional<QList<ImNotebookReceiptItem>> messageNotebookReceipt(const ImMessage &record);

struct ImMomentLikeItem {
    QString momentId;
    QString excerpt;
    std::optional<QString> thumbnailUrl;
    bool operator==(const ImMomentLikeItem &) const = default;
};
struct ImMomentLike {
    std::optional<QString> likerUserNo, likerName, ownerUserNo, ownerName;
    // At least the number of items.
    qint64 count = 0;
    QList<ImMomentLikeItem> items;
    bool operator==(const ImMomentLike &) const = default;
};
std::optional<ImMomentLike> messageMomentLike(const ImMessage &record);

struct ImOysterNotice {
    // MATURE, HARVEST, STOLEN or FURNITURE.
    QString kind;
    QString spaceNo;
    qint64 count = 0;
    std::optional<QString> rewardId;
    // R, SR, SSR or FURNITURE.
    std::optional<QString> category;
    std::optional<QString> visitClaimId;
    bool operator==(const ImOysterNotice &) const = default;
};
std::optional<ImOysterNotice> messageOysterNotice(const ImMessage &record);

} // namespace plix
