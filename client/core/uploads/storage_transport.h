#pragma once

// Posting one multipart form to object storage. The storage is another host
// than the service: nothing of the session (bearer token, cookies) goes with
// it, and redirects are not followed.

#include "core/async/abort_signal.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>

namespace plix {

struct StorageFormPost {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> fields; // sent in this order, before the file
    QString fileName;                            // already made safe for the part header
    QString mimeType;
    // The file's bytes, or, when filePath is set, the file streamed from disk.
    QByteArray fileBytes;
    QString filePath;
    // Called with bytes sent and the total (or -1) whenever the body moves on,
    // and with (-1, -1) when answer bytes arrive.
    std::function<void(qint64 sent, qint64 total)> onProgress;
    AbortSignal signal;
};

struct StorageAnswer {
    int status = 0;
    QByteArray reason; // the status text
    QByteArray body;   // at most the first few KiB
};

class StorageTransport {
public:
    virtual ~StorageTransport() = default;
    // Any status is an answer; NetworkError when none came, the signal's
    // reason when it aborted.
    virtual QCoro::Task<StorageAnswer> post(StorageFormPost post) = 0;
};

// "Content-Disposition" file name: CR, LF, quotes and backslashes dropped,
// "file" when nothing is left.
QString safeFormFileName(const QString &name);

} // namespace plix
