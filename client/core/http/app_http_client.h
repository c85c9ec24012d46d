#pragma once

#include "core/http/account_group_context.h"
#include "core/http/http_client.h"
#include "core/http/http_session.h"

#include <functional>
#include <memory>
#include <optional>

namespace plix {

// Collaborators of the composition root's HTTP client; all must outlive it
// and its requests.
struct AppHttpClientDeps {
    HttpTransport *transport = nullptr;
    HttpSession *session = nullptr;
    AccountGroupContext *groups = nullptr;
    AuthErrorHandler *authErrorHandler = nullptr;
    AnalyticsSink *analytics = nullptr;
    Clock *clock = nullptr;
    std::function<QString()> apiBaseUrl;                   // resolveApiBaseUrl
    std::function<QueryParams()> baseQuery;                // getBaseQuery
    std::function<std::optional<QString>()> displayLocale; // set only when the account enabled it
    qint64 defaultTimeoutMs = 60'000;
    QThreadPool *parsePool = nullptr; // large answers are parsed in parts on it
};

// The island list and everything under /api/auth/ get the capability flags.
bool wantsCapabilityHeaders(const QString &path);

// httpClient: every request is bound to the account scope it was prepared
// in, writes carry the group context, answers feed the group observations,
// 401s refresh the session and failures go to analytics.
std::unique_ptr<HttpClient> createAppHttpClient(AppHttpClientDeps deps);

} // namespace plix
