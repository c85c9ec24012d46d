#include "core/http/qt_network_transport.h"

#include "core/async/deferred.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// Deletes the reply on every way out, unless the manager already did.
struct ReplyRelease {
    QPointer<QNetworkReply> reply;
    ~ReplyRelease() {
        if (reply)
            reply->deleteLater();
    }
};

} // namespace

QtNetworkTransport::QtNetworkTransport(qint64 maxResponseBytes) : maxResponseBytes_(maxResponseBytes) {
    manager_.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    // The client keeps its own total deadline per request.
    manager_.setTransferTimeout(0);
}

QCoro::Task<TransportResponse> QtNetworkTransport::send(TransportRequest request) {
    request.signal.throwIfAborted();
    QNetworkRequest networkRequest(QUrl::fromEncoded(request.url.toUtf8(), QUrl::TolerantMode));
    for (const auto &[name, value] : request.headers.entries())
        networkRequest.setRawHeader(name, value);
    const QByteArray verb = methodName(request.method).toLatin1();
    QPointer<QNetworkReply> reply = request.body ? manager_.sendCustomRequest(networkRequest, verb, *request.body)
                                                 : manager_.sendCustomRequest(networkRequest, verb);
    const ReplyRelease release{reply};

    Deferred<> finished;
    QObject::connect(reply.data(), &QNetworkReply::finished, reply.data(), [finished]() mutable { finished.resolve(); });
    // Destroying the manager destroys its replies; the wait must still end.
    QObject::connect(reply.data(), &QObject::destroyed, reply.data(), [finished]() mutable { finished.resolve(); });
    bool aborted = false;
    const AbortSubscription onAbort = request.signal.subscribe([reply, &aborted] {
        aborted = true;
        if (reply)
            reply->abort();
    });
    // The body is taken as it arrives, so the limit holds while reading.
    QByteArray body;
    bool tooLarge = false;
    const auto takeArrived = [&] {
        if (!reply || tooLarge)
            return;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((announced.isValid() && announced.toLongLong() > maxResponseBytes_) ||
            body.size() + reply->bytesAvailable() > maxResponseBytes_) {
            tooLarge = true;
            reply->abort();
            return;
        }
        body += reply->readAll();
    };
    // The connections end with this frame, whatever the reply does later.
    const QObject frameScope;
    QObject::connect(reply.data(), &QNetworkReply::metaDataChanged, &frameScope, takeArrived);
    QObject::connect(reply.data(), &QNetworkReply::readyRead, &frameScope, takeArrived);
    co_await finished;

    if (aborted)
        request.signal.throwIfAborted();
    if (tooLarge)
        throw ResponseTooLargeError(maxResponseBytes_);
    if (!reply)
        throw NetworkError(u"The network transport was closed"_s);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // errorString() can quote the URL, and with it a query that must not be logged.
        throw NetworkError(u"Network request failed (error %1)"_s.arg(int(reply->error())));
    }
    const int code = status.toInt();
    takeArrived();
    if (tooLarge)
        throw ResponseTooLargeError(maxResponseBytes_);
    co_return TransportResponse{code, code >= 200 && code < 300, std::move(body)};
}

} // namespace plix
