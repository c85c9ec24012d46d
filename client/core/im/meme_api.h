/*
 * Declares the client for listing memes and for uploading, cloning, reordering and deleting custom
 * ones. Its methods return QCoro tasks, take their arguments by value and accept an optional abort
 * signal.
 */
#pragma once

#include "core/async/abort_signal.h"
#include "core/im/im_records.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>

namespace plix {

class HttpClient;

// The meme catalogs and the user's own memes.
class MemeApi {
public:
    explicit MemeApi(HttpClient &http) : http_(http) {}

    QCoro::Task<QList<MemeCatalogGroup>> listDefaultMemes(AbortSignal signal = {});
    QCoro::Task<QList<MemeCatalogGroup>> listAllMemes(AbortSignal signal = {});
    // The body is written by the upload flow.
    QCoro::Task<UploadSessionResponse> createCustomMemeUploadSession(QJsonObject body, AbortSignal signal = {});
    QCoro::Task<MemeCatalogItem> completeCustomMemeUpload(QString sessionId, AbortSignal signal = {});
    QCoro::Task<> deleteCustomMeme(QString memeId, AbortSignal signal = {});
    QCoro::Task<> moveCustomMemeToFront(QString memeId, AbortSignal signal = {});
    QCoro::Task<MemeCatalogItem> cloneCustomMeme(qint64 sourceMemeId, AbortSignal signal = {});

private:
    // Held by reference and not owned, so the client must outlive this object.
    HttpClient &http_;
};

} // namespace plix
