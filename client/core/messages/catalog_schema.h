#pragma once

// The catalogs behind the sticker picker and the reaction bar. Items that do
// not read are skipped, so one bad entry never empties a picker.

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace plix {

struct MemeCatalogItem {
    QString id;
    QString filename;
    QString url;
    // "CUSTOM" for the user's own memes.
    std::optional<QString> source;
    // STATIC_IMAGE or MOTION; image/webp or image/gif.
    QString mediaKind;
    QString mediaType;
    std::optional<qint64> durationMs;
    QString cacheKey;
    bool operator==(const MemeCatalogItem &) const = default;
};

struct MemeCatalogGroup {
    qint64 id = 0;
    QString name;
    QString iconUrl;
    bool custom = false;
    QList<MemeCatalogItem> memes;
    bool operator==(const MemeCatalogGroup &) const = default;
};

MemeCatalogItem readMemeCatalogItem(const QJsonValue &value);
// Every field required but durationMs, and source exactly "CUSTOM".
MemeCatalogItem readCustomMemeCatalogItem(const QJsonValue &value);
QList<MemeCatalogGroup> readMemeCatalog(const QJsonValue &value);

inline constexpr int kCustomMemeMaxDimension = 512;
inline constexpr int kCustomMemeMaxFrameRate = 50;

struct ImReactionOption {
    QString id;
    QString renderType;
    QString label;
    QString description;
    std::optional<QString> emoji, assetUrl, labelCn, labelUs;
    QStringList aliases;
    bool operator==(const ImReactionOption &) const = default;
};

struct ImReactionCatalog {
    bool enabled = false;
    QList<ImReactionOption> types;
    bool operator==(const ImReactionCatalog &) const = default;
};

ImReactionOption readImReactionOption(const QJsonValue &value);
ImReactionCatalog readImReactionCatalog(const QJsonValue &value);

} // namespace plix
