/*
 * Puts a time limit on the posts that send messages and passes other requests straight to the
 * wrapped client. For a send, the post, the timer, the activity check and the caller's abort race
 * to settle one shared Deferred. The first one wins, and a timeout or an abort also signals the
 * post to stop. The waiting coroutine owns the timer and the listeners, so they end with it.
 */
#include "core/http/message_send_http_client.h"

#include "core/async/deferred.h"

using namespace Qt::StringLiterals;

namespace plix {

MessageSendTimeoutError::MessageSendTimeoutError()
    : Error(u"MessageSendTimeoutError"_s, u"Message send timed out"_s) {}

namespace {

bool isMessageSendPath(const QString &path) {
    return path == u"/api/im/messages/send" || path == u"/api/im/messages/sendBatch";
}

// Settles `outcome` with the wrapped post; a late result is dropped.
QCoro::Task<> settleWithPost(Deferred<QJsonValue> outcome, QCoro::Task<QJsonValue> post) {
    try {
        outcome.resolve(co_await std::move(post));
    } catch (...) {
        outcome.reject(std::current_exception());
    }
}

class MessageSendHttpClient final : public HttpClient {
public:
    MessageSendHttpClient(HttpClient &inner, Clock &clock, AppActivity &activity)
        : inner_(inner), clock_(clock), activity_(activity) {}

    QCoro::Task<QJsonValue> request(HttpMethod method, QString path, RequestOptions options) override {
        if (method != HttpMethod::Post || !isMessageSendPath(path))
            return inner_.request(method, std::move(path), std::move(options));
        return send(inner_, clock_, activity_, std::move(path), std::move(options));
    }

private:
    // Static, with the references passed in, so a running send does not depend on the wrapper
    // object staying alive.
    static QCoro::Task<QJsonValue> send(HttpClient &inner, Clock &clock, AppActivity &activity, QString path,
                                        RequestOptions options) {
        Deferred<QJsonValue> outcome;
        AbortController own;
        const qint64 deadlineWallMs = clock.wallMs() + kMessageSendTimeoutMs;
        auto timeOut = [outcome, own]() mutable {
            // Rejecting comes before aborting, so the error that the aborted post raises arrives
            // late and the caller sees the timeout.
            if (outcome.reject(MessageSendTimeoutError()))
                own.abort(MessageSendTimeoutError());
        };
        auto abortByCaller = [outcome, own]() mutable {
            if (outcome.reject(AbortError(u"Message send aborted"_s)))
                own.abort(AbortError(u"Message send aborted"_s));
        };

        // The timer and both listeners belong to this frame: settling ends it
        // and removes them.
        QObject listeners;
        const auto timer = clock.createTimer();
        QObject::connect(timer.get(), &Timer::timeout, &listeners, timeOut);
        QObject::connect(&activity, &AppActivity::activeChanged, &listeners,
                         [timeOut, deadlineWallMs, &clock](bool active) mutable {
                             // For a send begun at wall time 1,000,000 ms, becoming active at
                             // 1,029,999 changes nothing and at 1,030,000 times out.
                             if (active && clock.wallMs() >= deadlineWallMs)
                                 timeOut();
                         });
        timer->start(kMessageSendTimeoutMs);

        const AbortSignal callerSignal = options.signal;
        AbortSubscription callerAbort;
        if (callerSignal.aborted())
            abortByCaller();
        else
            callerAbort = callerSignal.subscribe(abortByCaller);

        // A signal already aborted on entry has settled the outcome by now, and then the post is
        // not started.
        if (!outcome.isSettled()) {
            options.signal = own.signal();
            // Not awaited: the post runs on by itself, so a timeout can end the wait below before
            // the post finishes.
            settleWithPost(outcome, inner.post(std::move(path), std::move(options)));
        }
        co_return co_await outcome;
    }

    HttpClient &inner_;
    Clock &clock_;
    AppActivity &activity_;
};

} // namespace

std::unique_ptr<HttpClient> createMessageSendHttpClient(HttpClient &client, Clock &clock, AppActivity &activity) {
    return std::make_unique<MessageSendHttpClient>(client, clock, activity);
}

} // namespace plix
