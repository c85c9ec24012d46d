/*
 * Implements the companion calls over HttpClient under one path prefix. Each operation starts from
 * base, adds its query or body, goes through call and has the returned JSON read by a schema
 * reader; ack, read and clear share the watermark helper. call turns failures that mean there is
 * no companion into BigOctopusUnavailableError and rethrows the rest as they were. Parsing happens
 * after call has returned, so its errors are not translated.
 */
#include "core/companion/companion_api.h"

#include "core/env/api_response.h"
#include "core/http/http_client.h"
#include "core/schema/parse.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr qint64 kRequestTimeoutMs = 8'000;

// An absent status compares unequal to both numbers and gives false.
bool unavailableStatus(std::optional<int> status) {
    return status == 403 || status == 404;
}

class HttpCompanionApi final : public CompanionApi {
public:
    explicit HttpCompanionApi(HttpClient &http) : http_(http) {}

    QCoro::Task<std::optional<CompanionSummary>> conversation(AbortSignal signal) override {
        RequestOptions options = base(std::move(signal));
        // An account without a companion is not a failed request.
        options.suppressFailureReporting = std::function<bool(const SettledRequest &)>(
            [](const SettledRequest &settled) {
                // Follows the same rule as isCompanionUnavailableFailure, so the two must change
                // together. HTTP 404 matches by itself, and HTTP 200 with error code 403 matches
                // too, but HTTP 500 with code 404 does not.
                return unavailableStatus(settled.httpStatus)
                       || ((settled.httpStatus == 200 || !settled.httpStatus)
                           && (settled.errorCode == 403 || settled.errorCode == 404));
            });
        const QJsonValue data = co_await call(HttpMethod::Post, u"/conversation"_s, std::move(options));
        co_return schema::parse(data, readCompanionConversation, "data");
    }

    QCoro::Task<CompanionPage> messages(CompanionPageQuery query, AbortSignal signal) override {
        RequestOptions options = base(std::move(signal));
        // The two bounds are independent: an absent one is left out of the query, and both are
        // sent when both are set.
        if (query.beforeSeq)
            options.query.set(u"beforeSeq"_s, QString::number(*query.beforeSeq));
        if (query.afterSeq)
            options.query.set(u"afterSeq"_s, QString::number(*query.afterSeq));
        options.query.set(u"limit"_s, QString::number(query.limit));
        if (query.endpointId)
            options.query.set(u"endpointId"_s, *query.endpointId);
        const QJsonValue data = co_await call(HttpMethod::Get, u"/messages"_s, std::move(options));
        co_return schema::parse(data, readCompanionPage, "data");
    }

    QCoro::Task<CompanionSendAnswer> send(QString clientMessageId, QString endpointId, QString text,
                                          AbortSignal signal) override {
        RequestOptions options = base(std::move(signal));
        // The message id comes from the caller, so a caller that tries again can send the same id.
        options.body = QJsonObject{
            {u"clientMessageId"_s, clientMessageId}, {u"senderEndpointId"_s, endpointId}, {u"text"_s, text}};
        const QJsonValue data = co_await call(HttpMethod::Post, u"/messages"_s, std::move(options));
        co_return schema::parse(data, readCompanionSendAnswer, "data");
    }

    QCoro::Task<CompanionWatermarks> ack(QString endpointId, qint64 ackedSeq, AbortSignal signal) override {
        // Not a coroutine itself: it returns the task of watermark, whose by-value parameters own
        // the path and the body.
        return watermark(u"/ack"_s, QJsonObject{{u"endpointId"_s, endpointId}, {u"ackedSeq"_s, ackedSeq}},
                         std::move(signal));
    }

    QCoro::Task<CompanionWatermarks> read(QString endpointId, qint64 readSeq, AbortSignal signal) override {
        return watermark(u"/read"_s, QJsonObject{{u"endpointId"_s, endpointId}, {u"readSeq"_s, readSeq}},
                         std::move(signal));
    }

    QCoro::Task<CompanionWatermarks> clear(QString endpointId, AbortSignal signal) override {
        // The endpoint goes under operatorEndpointId here, unlike the endpointId of ack and read.
        return watermark(u"/clear-for-me"_s, QJsonObject{{u"operatorEndpointId"_s, endpointId}},
                         std::move(signal));
    }

    QCoro::Task<CompanionNotificationSettings> notificationSettings(AbortSignal signal) override {
        const QJsonValue data =
            co_await call(HttpMethod::Get, u"/notification-settings"_s, base(std::move(signal)));
        co_return schema::parse(data, readCompanionNotificationSettings, "data");
    }

    QCoro::Task<CompanionNotificationSettings> updateNotificationSettings(QString level, qint64 expectedVersion,
                                                                          AbortSignal signal) override {
        RequestOptions options = base(std::move(signal));
        options.body = QJsonObject{{u"level"_s, level}, {u"expectedVersion"_s, expectedVersion}};
        // Set for this call only; the other calls leave the option at its default.
        options.skipReplayAfterAuthRefresh = true;
        const QJsonValue data = co_await call(HttpMethod::Put, u"/notification-settings"_s, std::move(options));
        co_return schema::parse(data, readCompanionNotificationSettings, "data");
    }

private:
    // Every request of this class starts from these options, so a change to the header, the flags
    // or the timeout reaches all of them.
    static RequestOptions base(AbortSignal signal) {
        RequestOptions options;
        options.signal = std::move(signal);
        options.headers.set("X-Plix-IM-Big-Octopus", "1");
        options.sensitiveResponse = true;
        options.redactErrorMessage = true;
        options.timeoutMs = kRequestTimeoutMs;
        return options;
    }

    QCoro::Task<CompanionWatermarks> watermark(QString path, QJsonObject body, AbortSignal signal) {
        RequestOptions options = base(std::move(signal));
        options.body = std::move(body);
        const QJsonValue data = co_await call(HttpMethod::Post, std::move(path), std::move(options));
        co_return schema::parse(data, readCompanionWatermarks, "data");
    }

    QCoro::Task<QJsonValue> call(HttpMethod method, QString path, RequestOptions options) {
        // Kept apart from the exception, which may carry no status. It is shared with the callback
        // so that it stays valid if the callback outlives this frame, and it remains empty when no
        // status is reported.
        auto status = std::make_shared<std::optional<int>>();
        options.onHttpStatus = [status](int code) { *status = code; };
        std::exception_ptr failure;
        try {
            // onHttpStatus has to be set before this line, which moves the options away.
            auto task = http_.request(method, u"/api/im/big-octopus"_s + path, std::move(options));
            co_return co_await std::move(task);
        } catch (...) {
            // Held as a pointer so that the check below can look at its type and the same
            // exception can still be rethrown.
            failure = std::current_exception();
        }
        if (isCompanionUnavailableFailure(failure, *status))
            throw BigOctopusUnavailableError();
        std::rethrow_exception(failure);
    }

    HttpClient &http_;
};

} // namespace

// A status of 403 or 404 decides alone, without looking at the error. In the other cases the error
// must not be null, because it is rethrown to find its type.
bool isCompanionUnavailableFailure(const std::exception_ptr &error, std::optional<int> httpStatus) {
    if (unavailableStatus(httpStatus))
        return true;
    try {
        std::rethrow_exception(error);
    } catch (const ApiResponseError &e) {
        // The exception's own status comes first and the argument only fills a gap. Code 404 with
        // status 200 or no status gives true; with status 500 it gives false.
        const auto status = e.httpStatus() ? e.httpStatus() : httpStatus;
        return (e.code() == 403 || e.code() == 404) && (!status || status == 200);
    } catch (...) {
        return false;
    }
}

// The client is kept by reference, so it must outlive the returned object.
std::unique_ptr<CompanionApi> createCompanionApi(HttpClient &http) {
    return std::make_unique<HttpCompanionApi>(http);
}

} // namespace plix
