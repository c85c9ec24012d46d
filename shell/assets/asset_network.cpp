/*
 * Answers requests for the client's own scheme from the asset store and leaves other schemes to
 * the normal network. The factory hands the shared store to each manager, which looks up the path
 * at once and gives the result to a reply that holds the whole body and announces it from the
 * event loop. Separately, the interceptor diverts code addresses with foreign schemes.
 */
#include "shell/assets/asset_network.h"

#include "shell/shell_log.h"

#include <QtCore/QTimer>

#include <cstring>

using namespace Qt::StringLiterals;

namespace plix::shell {

AssetReply::AssetReply(const QNetworkRequest &request, std::optional<ServedAsset> asset, QObject *parent)
    : QNetworkReply(parent) {
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    // Unbuffered, so reads go straight to readData() and body_ is not copied into a second buffer.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (asset) {
        body_ = std::move(asset->asset.body);
        setHeader(QNetworkRequest::ContentTypeHeader, QString::fromLatin1(asset->asset.contentType));
        setHeader(QNetworkRequest::ContentLengthHeader, body_.size());
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
    } else {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 404);
        setError(ContentNotFoundError, u"Not found: "_s + request.url().path());
    }
    // The caller connects to the reply's signals after createRequest returns.
    QMetaObject::invokeMethod(this, &AssetReply::complete, Qt::QueuedConnection);
}

void AssetReply::complete() {
    // abort() may have run while this call was queued; it has then already emitted finished().
    if (isFinished())
        return;
    emit metaDataChanged();
    if (error() == NoError) {
        emit downloadProgress(body_.size(), body_.size());
        if (!body_.isEmpty())
            emit readyRead();
    } else {
        emit errorOccurred(error());
    }
    setFinished(true);
    emit finished();
}

void AssetReply::abort() {
    if (isFinished())
        return;
    body_.clear();
    offset_ = 0;
    setError(OperationCanceledError, u"Operation canceled"_s);
    emit errorOccurred(OperationCanceledError);
    setFinished(true);
    emit finished();
}

qint64 AssetReply::bytesAvailable() const {
    return body_.size() - offset_ + QNetworkReply::bytesAvailable();
}

qint64 AssetReply::readData(char *data, qint64 maxSize) {
    const qint64 count = std::min(maxSize, body_.size() - offset_);
    // Returning 0 means nothing to read for now and -1 means the end, which is reported only once
    // the reply has finished.
    if (count <= 0)
        return offset_ >= body_.size() && isFinished() ? -1 : 0;
    std::memcpy(data, body_.constData() + offset_, std::size_t(count));
    offset_ += count;
    return count;
}

AssetNetworkAccessManager::AssetNetworkAccessManager(std::shared_ptr<const AssetStore> store, QObject *parent)
    : QNetworkAccessManager(parent), store_(std::move(store)) {}

QNetworkReply *AssetNetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                        QIODevice *data) {
    const QUrl url = request.url();
    if (url.scheme() != kAssetScheme)
        return QNetworkAccessManager::createRequest(op, request, data);
    std::optional<ServedAsset> asset;
    // Another method or host on our scheme leaves `asset` empty and gets a 404; it never reaches
    // the network.
    if ((op == GetOperation || op == HeadOperation) && url.host() == kAssetHost)
        asset = store_->serve(url.path());
    return new AssetReply(request, std::move(asset), this);
}

AssetNetworkFactory::AssetNetworkFactory(std::shared_ptr<const AssetStore> store) : store_(std::move(store)) {}

QNetworkAccessManager *AssetNetworkFactory::create(QObject *parent) {
    return new AssetNetworkAccessManager(store_, parent);
}

QUrl CodeOriginGuard::intercept(const QUrl &url, DataType type) {
    // UrlString marks addresses used as plain values, such as an image source, rather than code to
    // load.
    if (type == UrlString)
        return url;
    const QString scheme = url.scheme();
    // An empty scheme is a relative address.
    if (scheme == kAssetScheme || scheme == u"file" || scheme == u"qrc" || scheme.isEmpty())
        return url;
    qCWarning(lcShell).noquote() << "refused to load code from" << scheme << "address";
    // An interceptor has to return some address, so refused code is pointed at our own scheme,
    // where the store answers and the foreign host is not contacted.
    return assetUrl(u"/refused/qmldir"_s);
}

} // namespace plix::shell
