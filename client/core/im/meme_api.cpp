/*
 * Sends the meme requests over the shared HttpClient and turns the answers into typed values. Each
 * method builds a path and options, starts the call and returns the task of im::answer with a
 * reader, or of im::noAnswer where no result is handed back. Adding a meme by upload takes two
 * calls: createCustomMemeUploadSession gives a session id, which completeCustomMemeUpload later
 * sends back to get the catalog item.
 */
#include "core/im/meme_api.h"

#include "core/im/im_call.h"
#include "core/im/im_readers.h"
#include "core/im/im_requests.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Only the id goes through im::segment; rest is appended unchanged and must bring its own leading
// slash. Id 42 with "/delete" gives /api/meme/custom/42/delete.
QString customMemePath(const QString &memeId, QStringView rest) {
    return u"/api/meme/custom/"_s + im::segment(memeId) + rest.toString();
}

} // namespace

QCoro::Task<QList<MemeCatalogGroup>> MemeApi::listDefaultMemes(AbortSignal signal) {
    return im::answer(http_.get(u"/api/meme/default"_s, im::options(std::move(signal))), readMemeCatalog);
}

QCoro::Task<QList<MemeCatalogGroup>> MemeApi::listAllMemes(AbortSignal signal) {
    return im::answer(http_.get(u"/api/meme/catalog"_s, im::options(std::move(signal))), readMemeCatalog);
}

QCoro::Task<UploadSessionResponse> MemeApi::createCustomMemeUploadSession(QJsonObject body, AbortSignal signal) {
    return im::answer(http_.post(u"/api/meme/custom/upload-session"_s, im::options(std::move(signal), std::move(body))),
                      readUploadSessionResponse);
}

QCoro::Task<MemeCatalogItem> MemeApi::completeCustomMemeUpload(QString sessionId, AbortSignal signal) {
    return im::answer(http_.post(u"/api/meme/custom/complete"_s,
                                 im::options(std::move(signal), writeMemeUploadCompletion(sessionId))),
                      readCustomMemeCatalogItem);
}

QCoro::Task<> MemeApi::deleteCustomMeme(QString memeId, AbortSignal signal) {
    // A POST without a body: the path alone names the meme and the action.
    return im::noAnswer(http_.post(customMemePath(memeId, u"/delete"), im::options(std::move(signal))));
}

QCoro::Task<> MemeApi::moveCustomMemeToFront(QString memeId, AbortSignal signal) {
    return im::noAnswer(http_.post(customMemePath(memeId, u"/move-to-front"), im::options(std::move(signal))));
}

QCoro::Task<MemeCatalogItem> MemeApi::cloneCustomMeme(qint64 sourceMemeId, AbortSignal signal) {
    return im::answer(http_.post(u"/api/meme/custom/clone"_s,
                                 im::options(std::move(signal), writeMemeClone(sourceMemeId))),
                      readCustomMemeCatalogItem);
}

} // namespace plix
