/*
 * Fetches the launch configuration or its settings alone: both calls go through get(), which
 * builds the shared query, header, abort signal and timeout, and then check the answer with a
 * schema reader.
 */
#include "core/launch/launch_api.h"

#include "core/http/http_client.h"
#include "core/schema/schema.h"

using namespace Qt::StringLiterals;

namespace plix {

LaunchApi::LaunchApi(HttpClient &http, QString appVersion, std::function<bool()> groupRecruitmentSupported)
    : http_(http), appVersion_(std::move(appVersion)), groupRecruitmentSupported_(std::move(groupRecruitmentSupported)) {}

QCoro::Task<QJsonValue> LaunchApi::get(QString path, AbortSignal signal) {
    RequestOptions options;
    options.query = QueryParams{{u"appVersion"_s, appVersion_}};
    // Without a callback, or when it returns false, the header is left out rather than sent with
    // another value.
    if (groupRecruitmentSupported_ && groupRecruitmentSupported_())
        options.headers.set("X-Dock-Group-Recruitment", "1");
    options.signal = std::move(signal);
    options.timeoutMs = kLaunchRequestTimeoutMs;
    return http_.get(std::move(path), std::move(options));
}

QCoro::Task<LaunchConfig> LaunchApi::getLaunch(AbortSignal signal) {
    auto request = get(u"/api/launch"_s, std::move(signal));
    const QJsonValue data = co_await std::move(request);
    // A failed request or an answer the reader rejects reaches the caller as an exception.
    co_return schema::parse(data, readLaunchConfig, "data");
}

QCoro::Task<QJsonObject> LaunchApi::getSettings(AbortSignal signal) {
    auto request = get(u"/api/launch/settings"_s, std::move(signal));
    const QJsonValue data = co_await std::move(request);
    co_return schema::parse(data, readLaunchSettings, "data");
}

} // namespace plix
