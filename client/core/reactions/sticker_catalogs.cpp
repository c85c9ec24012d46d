/*
 * Supplies the sticker lists: a built-in preset group, the default catalog and the user's custom
 * stickers. DefaultStickerCatalog shows its stored copy until a download replaces it.
 * CustomStickerStore asks the service first for each change and then edits its list, and adopt()
 * is the one way by which such a result reaches memory, storage and the changed() signal. Its
 * generation number keeps answers for an earlier scope out of the present one.
 */
#include "core/reactions/sticker_catalogs.h"

#include "core/env/api_response.h"
#include "core/im/meme_api.h"
#include "core/logging/categories.h"
#include "core/schema/schema.h"
#include "core/storage/key_value_store.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Marks a sticker as built in: presetItem() builds its URLs with this prefix and isPresetSticker()
// tests for it.
const QString kPresetPrefix = u"plix-client://app/assets/stickers/"_s;
const QString kDefaultCatalogKey = u"@plix/meme_catalog_v1"_s;

QJsonObject writeItem(const MemeCatalogItem &item) {
    QJsonObject out{{u"id"_s, item.id},           {u"filename"_s, item.filename},   {u"url"_s, item.url},
                    {u"mediaKind"_s, item.mediaKind}, {u"mediaType"_s, item.mediaType}, {u"cacheKey"_s, item.cacheKey}};
    // An absent optional is left out of the object rather than written as null.
    if (item.source)
        out.insert(u"source"_s, *item.source);
    if (item.durationMs)
        out.insert(u"durationMs"_s, double(*item.durationMs));
    return out;
}

QJsonArray writeItems(const QList<MemeCatalogItem> &items) {
    QJsonArray out;
    for (const auto &item : items)
        out.append(writeItem(item));
    return out;
}

QString compact(const QJsonArray &array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QJsonArray writeGroups(const QList<MemeCatalogGroup> &groups) {
    QJsonArray out;
    for (const auto &group : groups) {
        // JSON numbers are doubles, so the id stays exact only up to 2^53.
        out.append(QJsonObject{{u"id"_s, double(group.id)},
                               {u"name"_s, group.name},
                               {u"iconUrl"_s, group.iconUrl},
                               {u"custom"_s, group.custom},
                               {u"memes"_s, writeItems(group.memes)}});
    }
    return out;
}

// Callers drop the returned task, so the failure is logged here and the key and value are held by
// value in the coroutine's frame.
QCoro::Task<> storeQuietly(KeyValueStore &storage, QString key, QString value) {
    try {
        auto writing = storage.set(std::move(key), std::move(value));
        co_await std::move(writing);
    } catch (const std::exception &) {
        qCWarning(lcCore) << "sticker list not stored";
    }
}

// A failed read gives the same result as an empty slot, so callers have a single case to handle.
QCoro::Task<std::optional<QString>> readQuietly(KeyValueStore &storage, QString key) {
    try {
        auto reading = storage.get(std::move(key));
        co_return co_await std::move(reading);
    } catch (const std::exception &) {
        qCWarning(lcCore) << "sticker list not read";
        co_return std::nullopt;
    }
}

// The name "wave" gives the id "preset-wave", the file "wave.gif" and the cache key "preset/wave".
MemeCatalogItem presetItem(const QString &name) {
    return {.id = u"preset-"_s + name,
            .filename = name + u".gif"_s,
            .url = kPresetPrefix + name + u".gif"_s,
            .source = std::nullopt,
            .mediaKind = u"STATIC_IMAGE"_s,
            .mediaType = u"image/gif"_s,
            .durationMs = std::nullopt,
            .cacheKey = u"preset/"_s + name};
}

} // namespace

QList<MemeCatalogGroup> presetMemeCatalog() {
    MemeCatalogGroup group{.id = 1, .name = u"Plix"_s, .iconUrl = kPresetPrefix + u"wave.gif"_s, .custom = false};
    for (const QString &name : {u"wave"_s, u"heart"_s, u"star"_s, u"sun"_s, u"leaf"_s, u"shell"_s})
        group.memes.append(presetItem(name));
    return {group};
}

bool isPresetSticker(const QString &url) {
    return url.startsWith(kPresetPrefix);
}

QString stickerCacheFileName(const QString &cacheKeyOrUrl, const QString &mediaType) {
    // Hashing turns a key with slashes or of any length, such as "preset/wave", into 64 hex digits
    // that can serve as a file name. The same key and media type give the same name each time, so
    // a cached file can be found again.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(cacheKeyOrUrl.toUtf8(), QCryptographicHash::Sha256).toHex());
    if (mediaType == u"image/gif")
        return digest + u".gif"_s;
    if (mediaType == u"image/webp")
        return digest + u".webp"_s;
    // Other media types get the bare digest without an extension.
    return digest;
}

// Collects the icons of all groups but the stickers of the first group only, which bounds the
// prefetch: three groups with 20 stickers in the first give at most 23 URLs. Icons come first, and
// a URL used twice is listed once.
QList<QUrl> stickerPrefetchTargets(const QList<MemeCatalogGroup> &groups) {
    QList<QUrl> out;
    const auto add = [&out](const QString &url) {
        const QUrl parsed(url);
        if (!url.isEmpty() && !isPresetSticker(url) && (parsed.scheme() == u"https" || parsed.scheme() == u"http") &&
            !out.contains(parsed))
            out.append(parsed);
    };
    for (const auto &group : groups)
        add(group.iconUrl);
    // first() must not be called on an empty list.
    if (!groups.isEmpty()) {
        for (const auto &item : groups.first().memes)
            add(item.url);
    }
    return out;
}

CustomStickerError::CustomStickerError(Kind kind)
    : Error(u"CustomStickerError"_s, kind == Kind::Full      ? u"Custom stickers are full"_s
                                     : kind == Kind::NoCodec ? u"No sticker codec on this platform"_s
                                                             : u"The sticker was not changed"_s),
      kind_(kind) {}

DefaultStickerCatalog::DefaultStickerCatalog(MemeApi &api, KeyValueStore &storage, QObject *parent)
    : QObject(parent), api_(api), storage_(storage) {}

QCoro::Task<> DefaultStickerCatalog::load() {
    const AbortSignal signal = lifetime_.signal();
    if (!hydrated_) {
        // Set before the await, so a second call made during the read skips it and goes straight
        // to the download.
        hydrated_ = true;
        auto reading = readQuietly(storage_, kDefaultCatalogKey);
        const auto stored = co_await std::move(reading);
        if (signal.aborted())
            co_return;
        // Such a second call may have finished its download while this read was waiting; the older
        // stored copy must not replace it.
        if (stored && !downloaded_) {
            const auto groups = readMemeCatalog(QJsonDocument::fromJson(stored->toUtf8()).array());
            if (!groups.isEmpty()) {
                groups_ = groups;
                Q_EMIT changed();
            }
        }
    }
    // Also ends a call whose read was overtaken by another call that has already begun the
    // download.
    if (downloaded_ || tried_)
        co_return;
    // Set before the request and not reset in this function, so a failed or empty answer is not
    // asked for again by later calls here.
    tried_ = true;
    try {
        auto fetching = api_.listDefaultMemes(signal);
        const auto groups = co_await std::move(fetching);
        // An empty answer keeps the groups already shown and does not overwrite the stored copy.
        if (signal.aborted() || groups.isEmpty())
            co_return;
        groups_ = groups;
        downloaded_ = true;
        // Written in the background; the new groups are announced without waiting for the storage.
        storeQuietly(storage_, kDefaultCatalogKey, compact(writeGroups(groups_)));
        Q_EMIT changed();
    } catch (const std::exception &) {
        if (!signal.aborted())
            qCInfo(lcCore) << "default stickers not downloaded";
    }
}

CustomStickerStore::CustomStickerStore(MemeApi &api, KeyValueStore &storage, QObject *parent)
    : QObject(parent), api_(api), storage_(storage) {}

QCoro::Task<> CustomStickerStore::setScope(QString environment, QString userNo) {
    const AbortSignal signal = lifetime_.signal();
    // Each call takes a new number, which makes reads and service calls begun under the previous
    // scope recognizable as outdated.
    const quint64 generation = ++generation_;
    key_ = userNo.isEmpty() ? QString() : u"@plix/custom_meme_catalog_v1:"_s + environment + u":"_s + userNo;
    // Reset for the new scope: from here on it tells whether a newer list arrived while the stored
    // one was being read.
    adopted_ = false;
    items_.clear();
    // Emitted before the read, so the former user's stickers disappear at once.
    Q_EMIT changed();
    if (key_.isEmpty())
        co_return;
    auto reading = readQuietly(storage_, key_);
    const auto stored = co_await std::move(reading);
    // A list adopted during the read came from the service or from a confirmed change and is newer
    // than the stored one, so it stays. The abort is tested before the members, which may be gone
    // by then.
    if (signal.aborted() || generation != generation_ || adopted_ || !stored)
        co_return;
    items_ = schema::readLenientArray(QJsonDocument::fromJson(stored->toUtf8()).array(), readCustomMemeCatalogItem).items;
    Q_EMIT changed();
}

void CustomStickerStore::adopt(QList<MemeCatalogItem> items) {
    // Set even when there is no key, in which case the list lives in memory only.
    adopted_ = true;
    items_ = std::move(items);
    if (!key_.isEmpty())
        storeQuietly(storage_, key_, compact(writeItems(items_)));
    Q_EMIT changed();
}

QCoro::Task<> CustomStickerStore::refresh() {
    const AbortSignal signal = lifetime_.signal();
    // Only remembered, not raised: a refresh belongs to the current scope and must not invalidate
    // other work in it.
    const quint64 generation = generation_;
    try {
        auto fetching = api_.listAllMemes(signal);
        const auto groups = co_await std::move(fetching);
        if (signal.aborted() || generation != generation_)
            co_return;
        // The first group marked custom is taken as the user's whole list, and any further one is
        // ignored.
        for (const auto &group : groups) {
            if (group.custom) {
                adopt(group.memes);
                co_return;
            }
        }
        // An answer without a custom group means there are no custom stickers, so the list and its
        // stored copy are emptied. A failed request never gets here and leaves both as they were.
        adopt({});
    } catch (const std::exception &) {
        if (!signal.aborted())
            qCInfo(lcCore) << "custom stickers not refreshed";
    }
}

QCoro::Task<> CustomStickerStore::remove(QString memeId) {
    const AbortSignal signal = lifetime_.signal();
    const quint64 generation = generation_;
    try {
        auto removing = api_.deleteCustomMeme(memeId, signal);
        // The list is edited only after the service has accepted the removal, so a failure needs
        // no rollback.
        co_await std::move(removing);
    } catch (const AbortError &) {
        // Passed on unchanged, so that an abort is not reported as a failed change.
        throw;
    } catch (const std::exception &) {
        throw CustomStickerError(CustomStickerError::Kind::Failed);
    }
    signal.throwIfAborted();
    // The removal did happen, but for the previous scope; the present list has no part in it.
    if (generation != generation_)
        co_return;
    // Copied after the await, so changes adopted while the call was running are kept.
    QList<MemeCatalogItem> next = items_;
    next.removeIf([&memeId](const MemeCatalogItem &item) { return item.id == memeId; });
    adopt(std::move(next));
}

QCoro::Task<> CustomStickerStore::moveToFront(QString memeId) {
    const AbortSignal signal = lifetime_.signal();
    const quint64 generation = generation_;
    try {
        auto moving = api_.moveCustomMemeToFront(memeId, signal);
        co_await std::move(moving);
    } catch (const AbortError &) {
        throw;
    } catch (const std::exception &) {
        throw CustomStickerError(CustomStickerError::Kind::Failed);
    }
    signal.throwIfAborted();
    if (generation != generation_)
        co_return;
    QList<MemeCatalogItem> next = items_;
    const auto at = std::find_if(next.begin(), next.end(), [&memeId](const MemeCatalogItem &item) { return item.id == memeId; });
    if (at != next.end()) {
        // Taken out before erase(), which invalidates the iterator. Moving c in a, b, c gives c,
        // a, b.
        MemeCatalogItem moved = *at;
        next.erase(at);
        next.prepend(std::move(moved));
    }
    // Reached also when the id is not in the list, which is then adopted in its old order.
    adopt(std::move(next));
}

QCoro::Task<> CustomStickerStore::clone(qint64 sourceMemeId) {
    const AbortSignal signal = lifetime_.signal();
    const quint64 generation = generation_;
    MemeCatalogItem added;
    try {
        auto cloning = api_.cloneCustomMeme(sourceMemeId, signal);
        added = co_await std::move(cloning);
    } catch (const AbortError &) {
        throw;
    } catch (const ApiResponseError &error) {
        // The limit code gets a kind of its own, so the caller can tell a full collection from
        // other failures. This handler has to stand before the one for std::exception, which would
        // otherwise catch the error and lose its code.
        throw CustomStickerError(error.code() == kCustomStickerLimitCode ? CustomStickerError::Kind::Full
                                                                         : CustomStickerError::Kind::Failed);
    } catch (const std::exception &) {
        throw CustomStickerError(CustomStickerError::Kind::Failed);
    }
    signal.throwIfAborted();
    if (generation != generation_)
        co_return;
    QList<MemeCatalogItem> next = items_;
    // Removes an entry with the returned id first, so the sticker moves to the front instead of
    // appearing twice: a, b with b returned becomes b, a.
    next.removeIf([&added](const MemeCatalogItem &item) { return item.id == added.id; });
    next.prepend(added);
    adopt(std::move(next));
}

QCoro::Task<> CustomStickerStore::addFromFiles(QList<QUrl> files) {
    // As this is a coroutine, the error is kept in the task and reaches the caller when it awaits,
    // not at the call itself. An empty selection ends without an error.
    if (!files.isEmpty())
        throw CustomStickerError(CustomStickerError::Kind::NoCodec);
    co_return;
}

} // namespace plix
