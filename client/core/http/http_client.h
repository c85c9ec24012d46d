#pragma once

#include "core/async/abort_signal.h"
#include "core/env/query_params.h"
#include "core/http/http_headers.h"
#include "core/http/http_transport.h"
#include "core/time/clock.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace plix {

// What one settled request looked like, for failure reporting.
struct SettledRequest {
    QString method;
    QString path; // as the caller gave it
    std::optional<int> httpStatus; // none when no response arrived
    QString outcome;                // "success" or "fail"
    std::optional<QString> errorKind; // "biz", "http", "malformed" or "network"
    std::optional<double> errorCode;  // the envelope code of an ApiResponseError
    std::optional<QString> errorMessage;
    qint64 durationMs = 0;
};

struct RequestOptions {
    QueryParams query;             // null values are skipped
    std::optional<QJsonValue> body; // sent as JSON when present
    HttpHeaders headers;           // override the standard and prepared ones
    AbortSignal signal;
    // False once the request no longer belongs to the current scope.
    std::function<bool()> isContextCurrent;
    // The answer still matters once the account scope moved on (the
    // revocation of the session a sign-out ended): no scope check is added.
    bool outlivesScope = false;
    bool skipAuthRefresh = false;
    bool skipReplayAfterAuthRefresh = false;
    bool sensitiveResponse = false; // the payload is not handed to onResponse
    // A GET for which any current answer will do: see createSharedReadHttpClient.
    bool shareLatest = false;
    bool redactErrorMessage = false;
    std::variant<bool, std::function<bool(const SettledRequest &)>> suppressFailureReporting = false;
    std::function<void(int status)> onHttpStatus;
    // Total deadline of the request (refresh and replay included); none: the
    // client's default.
    std::optional<qint64> timeoutMs;
};

struct RequestContext {
    QString accessToken;          // empty when signed out
    std::optional<QString> locale; // the display locale, when the account enabled it
};

struct HttpClientConfig {
    std::function<QString()> baseUrl;            // required: the API origin, read per attempt
    HttpTransport *transport = nullptr;          // required; must outlive the client's requests
    std::function<RequestContext()> getContext;  // required
    Clock *clock = nullptr;                      // required: durations and deadlines
    std::function<QueryParams()> getBaseQuery;
    std::function<RequestOptions(HttpMethod, const QString &path, RequestOptions)> prepareRequest;
    std::function<QCoro::Task<>()> refreshAuth;
    std::function<void(int status)> onAuthError;
    std::function<void(const QString &path, const QJsonValue &data)> onResponse;
    std::function<void(const SettledRequest &)> onRequestSettled;
    // Deadline for requests that set none; 0 for none.
    qint64 defaultTimeoutMs = 0;
    // Large answers are parsed in parts on it; without one, on the caller's thread.
    QThreadPool *parsePool = nullptr;
};

// The REST client: resolves with the envelope's data (possibly null) or
// throws ApiResponseError, a parse or envelope Error, NetworkError,
// AbortError, TimeoutError or ScopeChangedError.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    virtual QCoro::Task<QJsonValue> request(HttpMethod method, QString path, RequestOptions options) = 0;

    QCoro::Task<QJsonValue> get(QString path, RequestOptions options = {});
    QCoro::Task<QJsonValue> post(QString path, RequestOptions options = {});
    QCoro::Task<QJsonValue> put(QString path, RequestOptions options = {});
    QCoro::Task<QJsonValue> patch(QString path, RequestOptions options = {});
    // DELETE ("delete" is a C++ keyword).
    QCoro::Task<QJsonValue> del(QString path, RequestOptions options = {});
};

std::unique_ptr<HttpClient> createHttpClient(HttpClientConfig config);

} // namespace plix
