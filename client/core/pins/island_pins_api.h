#pragma once

#include "core/http/read_freshness.h"
#include "core/errors/error.h"
#include "core/pins/island_pins_schema.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace plix {

class HttpClient;

inline constexpr qint64 kIslandPinsRequestTimeoutMs = 15'000;

// A pins request that received an HTTP status and failed.
class IslandPinsRequestError : public Error {
public:
    IslandPinsRequestError(QString message, int httpStatus);
    int httpStatus() const noexcept { return httpStatus_; }

private:
    int httpStatus_;
};

// The HTTP status a pins failure carries, if any.
std::optional<int> islandPinsFailureStatus(const std::exception_ptr &error);

// The service's pins endpoints. Each answer is the snapshot after the call.
// A failure with an HTTP status is an IslandPinsRequestError; one without
// (network, time-out "Island pins request timeout", scope change) passes as
// it is.
class IslandPinsApi {
public:
    virtual ~IslandPinsApi() = default;
    // With Current, the account's current answer will do (shared_reads.h).
    virtual QCoro::Task<IslandPinsSnapshot> read(ReadFreshness need) = 0;
    virtual QCoro::Task<IslandPinsSnapshot> update(QString conversationId, IslandPinUpdate change) = 0;
};

// `http` must outlive the API and its requests.
std::unique_ptr<IslandPinsApi> createIslandPinsApi(HttpClient &http);

} // namespace plix
