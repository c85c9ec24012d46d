#pragma once

// Serving the client's files to the QML engine.
//
// The engine fetches every URL that is not file: or qrc: through the network
// access manager its factory creates (one per loader thread), so a manager
// that answers our scheme from the asset store gives the pages a private
// origin without unpacking anything to disk or into resources. A URL
// interceptor could only rewrite URLs, not supply bytes. Loads through a
// manager are asynchronous: the root page and routed components finish
// loading on a later turn of the event loop.

#include "shell/assets/asset_store.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtQml/QQmlAbstractUrlInterceptor>
#include <QtQml/QQmlNetworkAccessManagerFactory>

#include <memory>

namespace plix::shell {

// A finished reply carrying one client file, or "not found".
class AssetReply final : public QNetworkReply {
    Q_OBJECT
public:
    AssetReply(const QNetworkRequest &request, std::optional<ServedAsset> asset, QObject *parent);

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void complete();
    QByteArray body_;
    qint64 offset_ = 0;
};

class AssetNetworkAccessManager final : public QNetworkAccessManager {
    Q_OBJECT
public:
    AssetNetworkAccessManager(std::shared_ptr<const AssetStore> store, QObject *parent);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override;

private:
    std::shared_ptr<const AssetStore> store_;
};

// Called from the engine's loader threads; holds only the shared, immutable store.
class AssetNetworkFactory final : public QQmlNetworkAccessManagerFactory {
public:
    explicit AssetNetworkFactory(std::shared_ptr<const AssetStore> store);
    QNetworkAccessManager *create(QObject *parent) override;

private:
    std::shared_ptr<const AssetStore> store_;
};

// Code (components, scripts, qmldir) runs only from our own files and Qt's
// installed modules, never from an address that came from the service.
class CodeOriginGuard final : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl &url, DataType type) override;
};

} // namespace plix::shell
