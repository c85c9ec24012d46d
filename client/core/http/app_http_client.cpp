/*
 * Wires the general HTTP client to the session, the group context, the sign-out handler and
 * analytics. A request is prepared once, when it notes the current scope and gets its extra
 * headers; token and locale are read later, for each attempt. Answers feed the group context, from
 * which later writes draw their header.
 */
#include "core/http/app_http_client.h"

#include "core/http/failure_report.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix {

// "/api/spaces", "/api/spaces/42" and "/api/spaces?x=1" match, while "/api/spacesuit" does not,
// because the name must end there or go on with "/" or "?".
bool wantsCapabilityHeaders(const QString &path) {
    static const QRegularExpression pattern(uR"(^/api/(?:spaces(?:[/?]|$)|auth/))"_s);
    return pattern.match(path).hasMatch();
}

std::unique_ptr<HttpClient> createAppHttpClient(AppHttpClientDeps deps) {
    Q_ASSERT(deps.transport && deps.session && deps.groups && deps.authErrorHandler && deps.analytics && deps.clock);
    HttpClientConfig config;
    config.baseUrl = deps.apiBaseUrl;
    config.transport = deps.transport;
    config.clock = deps.clock;
    config.getBaseQuery = deps.baseQuery;
    config.defaultTimeoutMs = deps.defaultTimeoutMs;
    config.parsePool = deps.parsePool;
    config.getContext = [session = deps.session, locale = deps.displayLocale] {
        return RequestContext{session->accessToken(), locale ? locale() : std::nullopt};
    };
    config.prepareRequest = [groups = deps.groups](HttpMethod method, const QString &path, RequestOptions options) {
        // One reading serves both the group header and the later scope check, so the two cannot
        // disagree.
        const QString scope = groups->currentScope();
        HttpHeaders prepared;
        if (method != HttpMethod::Get) {
            // Undefined is not an object, so header() then looks only at the path and the query.
            const QJsonValue body = options.body.value_or(QJsonValue(QJsonValue::Undefined));
            if (const auto value = groups->context().header(scope, path, body, options.query))
                prepared.set("X-Plix-Group-Context", value->toUtf8());
        }
        if (wantsCapabilityHeaders(path)) {
            prepared.set("X-Plix-Direct-Ai", "1");
            prepared.set("X-Plix-Agent-Settings", "1");
        }
        prepared.overlay(options.headers);
        options.headers = std::move(prepared);
        // Such a request keeps just the caller's own isContextCurrent, if it set one.
        if (options.outlivesScope)
            return options;
        // Answers that arrive after a sign-out or an account or environment
        // switch belong to a scope that is gone.
        options.isContextCurrent = [groups, scope, own = std::move(options.isContextCurrent)] {
            return groups->currentScope() == scope && (!own || own());
        };
        return options;
    };
    config.onResponse = [groups = deps.groups](const QString &, const QJsonValue &data) {
        groups->observeGroupResources(data);
    };
    config.refreshAuth = [session = deps.session] { return session->refreshSession(); };
    config.onAuthError = [handler = deps.authErrorHandler](int) {
        if (handler->onUnauthorized)
            handler->onUnauthorized();
    };
    config.onRequestSettled = [analytics = deps.analytics](const SettledRequest &record) {
        // Successful requests settle through this callback too and are dropped here.
        if (record.outcome == u"fail")
            analytics->track(APP_API_REQUEST_FAIL, requestFailureProperties(record));
    };
    return createHttpClient(std::move(config));
}

} // namespace plix
