/*
 * Keeps downloaded sticker images in one folder and looks them up there. Lookup and download build
 * the same path from the fully encoded address, so a file written by prefetch() is what cached()
 * later finds. No index is held in memory: a file's presence is the only record that its address
 * has been fetched.
 */
#include "core/reactions/sticker_file_cache.h"

#include "core/http/http_transport.h"
#include "core/logging/categories.h"
#include "core/reactions/sticker_catalogs.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

bool isWebUrl(const QUrl &url) {
    return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty();
}

// An existing folder passes too, and its permissions are set again on each run. If either step
// fails, prefetch() downloads nothing.
bool ensureFolder(const QString &folder) {
    if (!QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

StickerFileCache::StickerFileCache(HttpTransport &transport, QString folder)
    : transport_(transport), folder_(std::move(folder)) {}

QString StickerFileCache::pathFor(const QUrl &url) const {
    return folder_ + u"/"_s + stickerCacheFileName(url.toString(QUrl::FullyEncoded));
}

QUrl StickerFileCache::cached(const QUrl &url) const {
    if (!isWebUrl(url))
        return {};
    const QString path = pathFor(url);
    return QFile::exists(path) ? QUrl::fromLocalFile(path) : QUrl();
}

QCoro::Task<int> StickerFileCache::prefetch(QList<QUrl> urls, AbortSignal signal) {
    int written = 0;
    if (!ensureFolder(folder_)) {
        qCWarning(lcCore) << "sticker cache folder not usable";
        co_return written;
    }
    for (const QUrl &url : urls) {
        // An abort leaves by exception, so the count is lost, but files already committed stay and
        // are skipped next time.
        signal.throwIfAborted();
        if (!isWebUrl(url) || QFile::exists(pathFor(url)))
            continue;
        TransportResponse response;
        try {
            auto sending = transport_.send({.method = HttpMethod::Get,
                                            .url = url.toString(QUrl::FullyEncoded),
                                            .headers = {},
                                            .body = std::nullopt,
                                            .signal = signal});
            response = co_await std::move(sending);
        } catch (const AbortError &) {
            throw;
        } catch (const std::exception &) {
            continue; // the next run tries again
        }
        signal.throwIfAborted();
        // A body of exactly 2097152 bytes still passes. An empty one must not be stored, since
        // cached() checks only that the file exists.
        if (!response.ok || response.body.isEmpty() || response.body.size() > kMaxFileBytes)
            continue;
        // QSaveFile puts the data under the final name only on commit(), so a short write leaves
        // nothing for cached() to find.
        QSaveFile file(pathFor(url));
        if (file.open(QIODevice::WriteOnly) && file.write(response.body) == response.body.size() && file.commit())
            ++written;
    }
    co_return written;
}

} // namespace plix
