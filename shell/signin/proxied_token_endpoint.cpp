/*
 * Sends the token request over the network, one proxy route after another. post() first has
 * systemRoutes() ask for the routes on a pool thread, then hands each to postThrough() until one
 * returns an answer. An empty optional means "try the next route", while an exception leaves the
 * loop and ends the exchange.
 */
#include "shell/signin/proxied_token_endpoint.h"

#include "core/async/deferred.h"
#include "core/async/timeout.h"
#include "core/time/clock.h"
#include "shell/commands/command_dispatcher.h"
#include "shell/shell_log.h"

#include <QtCore/QFutureWatcher>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

// Applies to the proxy lookup and to each route separately, so a lookup and two routes may take up
// to 60 s together.
constexpr qint64 kRouteTimeoutMs = 20'000;
constexpr qint64 kMaxAnswerBytes = 1 << 20;

[[noreturn]] void exchangeFailed() {
    throw CommandError(u"exchange_failed"_s);
}

// Failures of reaching the endpoint through this route, where the next route
// may still work. Everything else (TLS included) ends the exchange.
bool cannotConnect(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

// The proxies the system gives for `url`, in order; NoProxy is a direct route.
QCoro::Task<QList<QNetworkProxy>> systemRoutes(QUrl url, AbortSignal signal) {
    // Shared with the pool job, which cannot be stopped and may still be running when an abort or
    // timeout has ended this coroutine.
    auto promise = std::make_shared<QPromise<QList<QNetworkProxy>>>();
    QFutureWatcher<QList<QNetworkProxy>> watcher;
    Deferred<QList<QNetworkProxy>> routes;
    // Connected before setFuture() so that the finish cannot be missed. A future without a result
    // gives an empty list, since result() needs one to be there.
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &watcher, [&watcher, routes]() mutable {
        routes.resolve(watcher.future().resultCount() > 0 ? watcher.future().result() : QList<QNetworkProxy>());
    });
    watcher.setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, url] {
        promise->addResult(QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url)));
        promise->finish();
    });
    co_return co_await routes.wait(signal);
}

// One route: the answer, or nullopt when this route could not connect.
QCoro::Task<std::optional<TokenAnswer>> postThrough(QNetworkProxy proxy, QUrl url, QByteArray form,
                                                    AbortSignal signal) {
    // Declared before the reply so that it is destroyed after it.
    QNetworkAccessManager network;
    network.setProxy(proxy);
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    std::unique_ptr<QNetworkReply> reply(network.post(request, form));
    Deferred<> finished;
    QObject::connect(reply.get(), &QNetworkReply::finished, reply.get(), [finished]() mutable { finished.resolve(); });
    // Caps the body at 1 MiB (1 << 20 bytes). abort() also makes the reply finish, so the wait
    // below ends.
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(), [raw = reply.get()](qint64 received) {
        if (received > kMaxAnswerBytes)
            raw->abort();
    });
    co_await finished.wait(signal);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status means the server answered, so a 400 is returned with its body although Qt reports
    // it as an error. An aborted reply may have a status as well, but its body is cut short, so it
    // is excluded.
    if (status.isValid() && reply->error() != QNetworkReply::OperationCanceledError)
        co_return TokenAnswer{status.toInt(), reply->readAll()};
    if (cannotConnect(reply->error()))
        co_return std::nullopt;
    qCWarning(lcShell) << "the token request failed:" << reply->error();
    exchangeFailed();
}

} // namespace

ProxiedTokenEndpoint::ProxiedTokenEndpoint(Clock &clock) : clock_(clock) {}

QCoro::Task<TokenAnswer> ProxiedTokenEndpoint::post(QUrl url, QByteArray form, AbortSignal signal) {
    QList<QNetworkProxy> routes;
    try {
        auto asking = withTimeout(clock_, kRouteTimeoutMs, [url](AbortSignal s) { return systemRoutes(url, s); }, signal);
        routes = co_await std::move(asking);
    } catch (const TimeoutError &) {
        exchangeFailed();
    }
    // A timeout here ends the exchange instead of moving on: the form may already have reached the
    // endpoint. With no routes at all the loop is skipped and the exchange fails below.
    for (const QNetworkProxy &route : routes) {
        std::optional<TokenAnswer> answer;
        try {
            auto attempt = withTimeout(
                clock_, kRouteTimeoutMs, [route, url, form](AbortSignal s) { return postThrough(route, url, form, s); },
                signal);
            answer = co_await std::move(attempt);
        } catch (const TimeoutError &) {
            exchangeFailed();
        }
        if (answer)
            co_return *std::move(answer);
    }
    qCWarning(lcShell) << "no route reached the token endpoint";
    exchangeFailed();
}

} // namespace plix::shell
