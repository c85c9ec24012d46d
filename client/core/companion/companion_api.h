#pragma once

#include "core/async/abort_signal.h"
#include "core/companion/companion_records.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace plix {

class HttpClient;

struct CompanionPageQuery {
    std::optional<qint64> beforeSeq;
    std::optional<qint64> afterSeq;
    int limit = 50;
    std::optional<QString> endpointId;
};

// The companion's endpoints under /api/im/big-octopus. A 403 or 404 (as
// HTTP status, or as envelope code of an answer without a failing status)
// throws BigOctopusUnavailableError.
class CompanionApi {
public:
    virtual ~CompanionApi() = default;

    virtual QCoro::Task<std::optional<CompanionSummary>> conversation(AbortSignal signal) = 0;
    virtual QCoro::Task<CompanionPage> messages(CompanionPageQuery query, AbortSignal signal) = 0;
    virtual QCoro::Task<CompanionSendAnswer> send(QString clientMessageId, QString endpointId, QString text,
                                                  AbortSignal signal) = 0;
    virtual QCoro::Task<CompanionWatermarks> ack(QString endpointId, qint64 ackedSeq, AbortSignal signal) = 0;
    virtual QCoro::Task<CompanionWatermarks> read(QString endpointId, qint64 readSeq, AbortSignal signal) = 0;
    virtual QCoro::Task<CompanionWatermarks> clear(QString endpointId, AbortSignal signal) = 0;
    virtual QCoro::Task<CompanionNotificationSettings> notificationSettings(AbortSignal signal) = 0;
    virtual QCoro::Task<CompanionNotificationSettings> updateNotificationSettings(QString level,
                                                                                  qint64 expectedVersion,
                                                                                  AbortSignal signal) = 0;
};

// Each request carries the companion header, its own 8 s limit, and keeps
// its answer out of response hooks and its error text out of reports.
std::unique_ptr<CompanionApi> createCompanionApi(HttpClient &http);

// The failure the API turns into BigOctopusUnavailableError.
bool isCompanionUnavailableFailure(const std::exception_ptr &error, std::optional<int> httpStatus);

} // namespace plix
