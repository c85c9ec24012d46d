/*
 * Runs JSON requests over a transport, with a deadline, scope checks, one token refresh with
 * replay, and failure reporting. The verb methods funnel into request(), which prepares the
 * options and starts the deadline once, then hands over to attempt(). That sends, unwraps the
 * answer and, after a 401, may call itself a single time with the new token. Coroutines share
 * ClientState, so they can finish after the client is gone; its closed flag then keeps them away
 * from the callbacks. Scope is checked again after each wait.
 */
#include "core/http/http_client.h"

#include "core/env/api_response.h"
#include "core/errors/error.h"
#include "core/http/failure_report.h"
#include "core/http/request_url.h"
#include "core/logging/categories.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix {

QCoro::Task<QJsonValue> HttpClient::get(QString path, RequestOptions options) {
    return request(HttpMethod::Get, std::move(path), std::move(options));
}

QCoro::Task<QJsonValue> HttpClient::post(QString path, RequestOptions options) {
    return request(HttpMethod::Post, std::move(path), std::move(options));
}

QCoro::Task<QJsonValue> HttpClient::put(QString path, RequestOptions options) {
    return request(HttpMethod::Put, std::move(path), std::move(options));
}

QCoro::Task<QJsonValue> HttpClient::patch(QString path, RequestOptions options) {
    return request(HttpMethod::Patch, std::move(path), std::move(options));
}

QCoro::Task<QJsonValue> HttpClient::del(QString path, RequestOptions options) {
    return request(HttpMethod::Delete, std::move(path), std::move(options));
}

namespace {

// Replay rules out a second refresh, which bounds the recursion in attempt() to one step.
enum class Attempt { First, Replay };

QByteArray jsonText(const QJsonValue &value) {
    // QJsonDocument holds only objects and arrays; a scalar is cut out of one.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the outer brackets: true is written as [true], 6 bytes, and the 4 from index 1 remain.
    return wrapped.mid(1, wrapped.size() - 2);
}

// The result points into `holder`, which has to live as long as it is used. The copy is needed
// because the handler's reference should not be relied on after the handler ends.
const ApiResponseError *asApiError(const std::exception_ptr &error, std::optional<ApiResponseError> &holder) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiResponseError &e) {
        holder = e;
        return &*holder;
    } catch (...) {
        return nullptr;
    }
}

// The option holds either a plain flag or a predicate; an empty predicate suppresses nothing.
bool isSuppressed(const RequestOptions &options, const SettledRequest &record) {
    if (const bool *flag = std::get_if<bool>(&options.suppressFailureReporting))
        return *flag;
    const auto &predicate = std::get<std::function<bool(const SettledRequest &)>>(options.suppressFailureReporting);
    return predicate && predicate(record);
}

// Everything one request needs, kept alive by the request's coroutine even if
// the client goes away first.
struct ClientState {
    HttpClientConfig config;
    // Set when the client is destroyed: the callbacks of the config and of
    // the caller belong to objects that may be gone, so an answer arriving
    // later touches none of them.
    mutable bool closed = false;

    bool isCurrent(const RequestOptions &options) const {
        // closed is tested first, so the caller's callback is not run once the client is
        // destroyed.
        return !closed && (!options.isContextCurrent || options.isContextCurrent());
    }

    void checkScope(const RequestOptions &options) const {
        if (!isCurrent(options))
            throw ScopeChangedError();
    }

    // Another request installed a new token since this attempt read its own.
    bool tokenRefreshedSince(const QString &tokenUsed) const {
        // An empty token means signed out, not refreshed, and so does not justify a replay.
        const QString now = config.getContext().accessToken;
        return !now.isEmpty() && now != tokenUsed;
    }

    HttpHeaders standardHeaders(const RequestContext &context, bool hasBody) const {
        HttpHeaders headers;
        if (!context.accessToken.isEmpty())
            headers.set("Authorization", "Bearer " + context.accessToken.toUtf8());
        if (context.locale)
            headers.set("X-Plix-Locale", context.locale->toUtf8());
        if (hasBody)
            headers.set("Content-Type", "application/json");
        return headers;
    }

    void reportFailure(const RequestOptions &options, SettledRequest record) const {
        // Only the normalised path: no query, ids or message text reach the log.
        qCInfo(lcHttp).noquote() << record.method << normalizeEndpointPath(record.path) << "failed:"
                                 << record.errorKind.value_or(u"?"_s) << "status"
                                 << (record.httpStatus ? QString::number(*record.httpStatus) : u"none"_s);
        // Suppression covers only the callback; the log line above is written either way.
        if (!config.onRequestSettled || isSuppressed(options, record))
            return;
        try {
            config.onRequestSettled(record);
        } catch (...) {
            // Reporting must never replace the request's own error.
        }
    }
};

// Parameters are taken by value because the coroutine frame must own them across its waits. The
// shared state likewise keeps `config` valid when the client is destroyed meanwhile.
QCoro::Task<QJsonValue> attempt(std::shared_ptr<const ClientState> state, HttpMethod method, QString path,
                                RequestOptions options, AbortSignal signal, Attempt kind) {
    const HttpClientConfig &config = state->config;
    state->checkScope(options);

    const QueryParams query =
        config.getBaseQuery ? QueryParams::merged(config.getBaseQuery(), options.query) : options.query;
    const QString url = buildRequestUrl(config.baseUrl(), path, query);
    // Read once, so tokenUsed is the very token put in the headers; the 401 handling compares
    // against it.
    const RequestContext context = config.getContext();
    const QString tokenUsed = context.accessToken;
    TransportRequest request{method, url, state->standardHeaders(context, options.body.has_value()), std::nullopt,
                             signal};
    request.headers.overlay(options.headers);
    // Every header passes here, whoever made it: values from the service
    // must not turn into headers of their own.
    requireSendableHeaders(request.headers);
    if (options.body)
        request.body = jsonText(*options.body);

    // Taken per attempt, so a replay's reported duration leaves out the first try and the refresh.
    const qint64 startedMs = config.clock->monotonicMs();
    // Stays empty when sending itself throws, which later marks the failure as "network".
    std::optional<int> status;
    bool ok = false;
    std::exception_ptr failure;
    try {
        // A named request: GCC 12 mishandles temporaries inside co_await operands.
        const TransportResponse response = co_await config.transport->send(std::move(request));
        // Only the closed flag is tested here. The status is still noted and passed to
        // onHttpStatus when the scope has changed; the full check follows before the data is used.
        if (state->closed)
            throw ScopeChangedError();
        status = response.status;
        ok = response.ok;
        if (options.onHttpStatus)
            options.onHttpStatus(response.status);
        const QJsonValue json = parseJsonBody(response.body, config.parsePool);
        // Must come before onResponse, or data fetched for one account could be recorded under the
        // next.
        state->checkScope(options);
        QJsonValue data = unwrapBaseResponse(json, response.status);
        if (!options.sensitiveResponse && config.onResponse)
            config.onResponse(path, data);
        if (config.onRequestSettled) {
            config.onRequestSettled({methodName(method), path, status, u"success"_s, std::nullopt, std::nullopt,
                                     std::nullopt, config.clock->monotonicMs() - startedMs});
        }
        co_return data;
    } catch (...) {
        // Kept for later because C++ forbids co_await inside a catch block, and the refresh below
        // has to wait.
        failure = std::current_exception();
    }

    // A request of an older scope reports nothing and never refreshes.
    state->checkScope(options);

    bool refreshed = false;
    // Only an HTTP status of 401 leads to a refresh. A 401 code inside an answer with another
    // status goes straight to onAuthError below.
    if (status == 401 && kind == Attempt::First && !options.skipAuthRefresh && config.refreshAuth) {
        // Two requests sent with token A may both get 401. Once the first has installed B, the
        // second sees B instead of A and replays without refreshing again.
        refreshed = state->tokenRefreshedSince(tokenUsed);
        if (!refreshed) {
            try {
                co_await config.refreshAuth();
            } catch (...) {
                // A failed refresh is a refresh that did not happen.
            }
            // Success is judged by the token now in place, not by what refreshAuth returned or
            // threw.
            refreshed = state->tokenRefreshedSince(tokenUsed);
        }
        // The replay reads the new token itself but keeps the prepared headers, the scope check
        // and the signal, so the original deadline covers both tries. The first failure is then
        // not reported; the replay settles the request.
        if (refreshed && !options.skipReplayAfterAuthRefresh)
            co_return co_await attempt(state, method, std::move(path), std::move(options), std::move(signal),
                                       Attempt::Replay);
    }

    // The account may have changed during the refresh, so this is checked again before anything is
    // reported.
    state->checkScope(options);

    std::optional<ApiResponseError> apiErrorHolder;
    const ApiResponseError *apiError = asApiError(failure, apiErrorHolder);
    // Skipped when a new token is in place, since the session is usable even if the replay was
    // declined. A replay that fails with 401 does get here, as its own `refreshed` stays false.
    if (!refreshed && status && (*status == 401 || (apiError && apiError->code() == 401)) && config.onAuthError)
        config.onAuthError(401);

    // No status gives "network" and a 500 gives "http". With an ok status, an ApiResponseError
    // gives "biz" and any other exception "malformed".
    QString errorKind;
    if (!status)
        errorKind = u"network"_s;
    else if (!ok)
        errorKind = u"http"_s;
    else
        errorKind = apiError ? u"biz"_s : u"malformed"_s;
    std::optional<QString> errorMessage;
    if (!options.redactErrorMessage)
        errorMessage = describeError(failure).message;
    state->reportFailure(options, {methodName(method), path, status, u"fail"_s, errorKind,
                                   apiError ? std::optional<double>(apiError->code()) : std::nullopt,
                                   errorMessage, config.clock->monotonicMs() - startedMs});
    // The caller gets the original exception with its type intact, whatever the reporting did.
    std::rethrow_exception(failure);
}

class HttpClientImpl final : public HttpClient {
public:
    explicit HttpClientImpl(HttpClientConfig config)
        : state_(std::make_shared<const ClientState>(ClientState{std::move(config)})) {}
    // Requests still running hold the state too and see the flag at their next check. It is
    // mutable because they share the state as const.
    ~HttpClientImpl() override { state_->closed = true; }

    QCoro::Task<QJsonValue> request(HttpMethod method, QString path, RequestOptions options) override {
        return run(state_, method, std::move(path), std::move(options));
    }

private:
    // Static, so the coroutine cannot touch `this`, which may be destroyed while it waits.
    static QCoro::Task<QJsonValue> run(std::shared_ptr<const ClientState> state, HttpMethod method, QString path,
                                       RequestOptions options) {
        const HttpClientConfig &config = state->config;
        // Runs once per request, before the first scope check, because it may install the
        // isContextCurrent that the check calls.
        if (config.prepareRequest)
            options = config.prepareRequest(method, path, std::move(options));
        state->checkScope(options);

        // The deadline covers the whole request; it is gone with this frame.
        const qint64 timeoutMs = options.timeoutMs.value_or(config.defaultTimeoutMs);
        AbortController deadline;
        std::unique_ptr<Timer> timer;
        AbortSignal signal = options.signal;
        // Zero or a negative value means no deadline, and the caller's signal is used alone.
        if (timeoutMs > 0) {
            timer = config.clock->createTimer();
            QObject::connect(timer.get(), &Timer::timeout, timer.get(),
                             [deadline]() mutable { deadline.abort(TimeoutError(u"Request timed out"_s)); });
            timer->start(timeoutMs);
            // Either the caller or the deadline can now abort the request.
            signal = anySignal(options.signal, deadline.signal());
        }
        // Awaiting here, rather than handing the work on, keeps this frame and with it the timer
        // alive until the request ends.
        co_return co_await attempt(state, method, std::move(path), std::move(options), std::move(signal),
                                   Attempt::First);
    }

    std::shared_ptr<const ClientState> state_;
};

} // namespace

std::unique_ptr<HttpClient> createHttpClient(HttpClientConfig config) {
    // These four are called without a null check later; the other callbacks are optional and
    // tested before use.
    Q_ASSERT(config.baseUrl && config.transport && config.getContext && config.clock);
    return std::make_unique<HttpClientImpl>(std::move(config));
}

} // namespace plix
