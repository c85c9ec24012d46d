#pragma once

#include "core/async/abort_signal.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace plix {

class HttpTransport;

// Sticker images fetched ahead into one folder of the profile (0700). Each
// file is named by stickerCacheFileName of its address, so nothing the
// service sends becomes part of a path; files are written whole.
class StickerFileCache {
public:
    static constexpr qint64 kMaxFileBytes = 2 * 1024 * 1024;

    StickerFileCache(HttpTransport &transport, QString folder);

    // The local file for `url`, or an empty URL when it is not here.
    QUrl cached(const QUrl &url) const;
    // Fetches the web addresses not here yet, one after another; failures
    // are skipped. Returns how many were written.
    QCoro::Task<int> prefetch(QList<QUrl> urls, AbortSignal signal = {});

private:
    QString pathFor(const QUrl &url) const;

    HttpTransport &transport_;
    QString folder_;
};

} // namespace plix
