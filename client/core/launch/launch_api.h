#pragma once

#include "core/async/abort_signal.h"
#include "core/launch/launch_config.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace plix {

class HttpClient;

inline constexpr qint64 kLaunchRequestTimeoutMs = 15'000;

// GET /api/launch and GET /api/launch/settings.
class LaunchApi {
public:
    // `http` must outlive the API and its requests; `groupRecruitmentSupported`
    // is read per request (it follows the environment).
    LaunchApi(HttpClient &http, QString appVersion, std::function<bool()> groupRecruitmentSupported);

    QCoro::Task<LaunchConfig> getLaunch(AbortSignal signal = {});
    QCoro::Task<QJsonObject> getSettings(AbortSignal signal = {});

private:
    QCoro::Task<QJsonValue> get(QString path, AbortSignal signal);

    HttpClient &http_;
    QString appVersion_;
    std::function<bool()> groupRecruitmentSupported_;
};

} // namespace plix
