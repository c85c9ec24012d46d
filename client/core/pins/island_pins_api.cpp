#include "core/pins/island_pins_api.h"

#include "core/http/http_client.h"
#include "core/text/path_component.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

const QString kPinsPath = u"/api/me/island-pins"_s;

class HttpIslandPinsApi final : public IslandPinsApi {
public:
    explicit HttpIslandPinsApi(HttpClient &http) : http_(http) {}

    QCoro::Task<IslandPinsSnapshot> read(ReadFreshness need) override {
        RequestOptions options;
        options.shareLatest = need == ReadFreshness::Current;
        return call(http_, HttpMethod::Get, kPinsPath, std::move(options));
    }

    QCoro::Task<IslandPinsSnapshot> update(QString conversationId, IslandPinUpdate change) override {
        RequestOptions options;
        options.body = islandPinUpdateJson(change);
        // A change based on a revision must not go out twice on its own.
        options.skipReplayAfterAuthRefresh = true;
        const QString path = kPinsPath + u"/"_s + encodePathComponent(conversationId);
        co_return co_await call(http_, HttpMethod::Put, path, std::move(options));
    }

private:
    static QCoro::Task<IslandPinsSnapshot> call(HttpClient &http, HttpMethod method, QString path,
                                                RequestOptions options) {
        // Held jointly by this coroutine and the callback, so the callback's target exists for as
        // long as the client keeps the callback.
        auto status = std::make_shared<std::optional<int>>();
        options.onHttpStatus = [status](int code) { *status = code; };
        options.timeoutMs = kIslandPinsRequestTimeoutMs;
        std::exception_ptr failure;
        try {
            const QJsonValue data = co_await http.request(method, std::move(path), std::move(options));
            co_return readIslandPinsSnapshot(data);
        } catch (const ScopeChangedError &) {
            throw;
        } catch (const AbortError &) {
            throw;
        } catch (const TimeoutError &) {
            // Only a time-out before any status gets this message. One that strikes after a status
            // goes on below and ends as an IslandPinsRequestError.
            if (!*status)
                throw TimeoutError(u"Island pins request timeout"_s);
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        // From here on a status is known. That includes an answer of 200 whose body fails the
        // schema: it is reported as a request error with status 200.
        if (!*status)
            std::rethrow_exception(failure);
        QString message = u"Island pins request failed"_s;
        try {
            // Rethrown only to read its message; the default text stays when the message is empty
            // or the exception is not an Error.
            std::rethrow_exception(failure);
        } catch (const Error &error) {
            if (!error.message().isEmpty())
                message = error.message();
        } catch (...) {
        }
        throw IslandPinsRequestError(message, **status);
    }

    HttpClient &http_;
};

} // namespace

IslandPinsRequestError::IslandPinsRequestError(QString message, int httpStatus)
    : Error(u"IslandPinsRequestError"_s, std::move(message)), httpStatus_(httpStatus) {}

// Rethrowing is how an exception_ptr is inspected, so `error` must not be null.
std::optional<int> islandPinsFailureStatus(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const IslandPinsRequestError &e) {
        return e.httpStatus();
    } catch (...) {
        return std::nullopt;
    }
}

std::unique_ptr<IslandPinsApi> createIslandPinsApi(HttpClient &http) {
    return std::make_unique<HttpIslandPinsApi>(http);
}

} // namespace plix
