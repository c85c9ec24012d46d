#pragma once

#include "core/async/lifetime.h"
#include "core/errors/error.h"
#include "core/messages/catalog_schema.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <functional>

namespace plix {

class KeyValueStore;
class MemeApi;

// The stickers shipped with the client, shown before any download.
QList<MemeCatalogGroup> presetMemeCatalog();
bool isPresetSticker(const QString &url);

// A file name for a sticker or icon the service names: the SHA-256 of its
// cache key (or address) with the extension of its type, so no service text
// ever becomes part of a path.
QString stickerCacheFileName(const QString &cacheKeyOrUrl, const QString &mediaType = {});
// What is worth fetching ahead: the group icons and the first group's
// stickers, except those shipped with the client.
QList<QUrl> stickerPrefetchTargets(const QList<MemeCatalogGroup> &groups);

// Why a custom sticker was not added; each has its own text on screen.
class CustomStickerError : public Error {
public:
    enum class Kind { Full, Failed, NoCodec };
    explicit CustomStickerError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The service's code when a user's custom stickers reached their limit.
inline constexpr int kCustomStickerLimitCode = 40931;

// The default catalog: the preset one, then the stored download, then (once
// per run, unless a download is already in use) the service's.
class DefaultStickerCatalog : public QObject {
    Q_OBJECT
public:
    DefaultStickerCatalog(MemeApi &api, KeyValueStore &storage, QObject *parent = nullptr);

    const QList<MemeCatalogGroup> &groups() const { return groups_; }
    QCoro::Task<> load();

Q_SIGNALS:
    void changed();

private:
    MemeApi &api_;
    KeyValueStore &storage_;
    QList<MemeCatalogGroup> groups_ = presetMemeCatalog();
    bool hydrated_ = false;
    bool downloaded_ = false;
    bool tried_ = false;
    Lifetime lifetime_;
};

// The user's own stickers per environment and user, newest first, kept in
// the profile and changed by delete, move to front and clone.
class CustomStickerStore : public QObject {
    Q_OBJECT
public:
    CustomStickerStore(MemeApi &api, KeyValueStore &storage, QObject *parent = nullptr);

    const QList<MemeCatalogItem> &items() const { return items_; }
    QCoro::Task<> setScope(QString environment, QString userNo);
    // The "custom" group of the full catalog; failures keep the list.
    QCoro::Task<> refresh();
    // Each throws CustomStickerError (Failed) when the service refused.
    QCoro::Task<> remove(QString memeId);
    QCoro::Task<> moveToFront(QString memeId);
    // Another member's sticker added first; Full when the limit is reached.
    QCoro::Task<> clone(qint64 sourceMemeId);
    // Making stickers from image files needs a codec this platform lacks:
    // the first file fails the batch with NoCodec.
    QCoro::Task<> addFromFiles(QList<QUrl> files);

Q_SIGNALS:
    void changed();

private:
    void adopt(QList<MemeCatalogItem> items);

    MemeApi &api_;
    KeyValueStore &storage_;
    QString key_;
    quint64 generation_ = 0;
    bool adopted_ = false; // the service's list came before the stored one
    QList<MemeCatalogItem> items_;
    Lifetime lifetime_;
};

} // namespace plix
