#pragma once

#include "core/errors/error.h"

#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <optional>

namespace plix {

inline const QString kMalformedEnvelopeMessage = QStringLiteral("Malformed BaseResponse: missing numeric `code`");

// What a rate-limited (429) failure says about when to try again.
struct RateLimit {
    double retryAfterSeconds = 0;
    std::optional<QString> limitScope; // "destination": the targeted phone number or address
};

// A call whose envelope was read and carried a non-zero code.
class ApiResponseError : public Error {
public:
    ApiResponseError(double code, QString message, QJsonValue data, std::optional<int> httpStatus);

    double code() const noexcept { return code_; }
    // For 429 with a numeric retryAfterSeconds: {retryAfterSeconds, limitScope};
    // otherwise the envelope's data.
    const QJsonValue &data() const noexcept { return data_; }
    std::optional<int> httpStatus() const noexcept { return httpStatus_; }
    // The rate-limit record when data() holds one.
    std::optional<RateLimit> rateLimit() const;

private:
    double code_;
    QJsonValue data_;
    std::optional<int> httpStatus_;
};

// Returns the envelope's data (possibly null) when code is 0, whatever the
// HTTP status. Throws ApiResponseError for another code, and a plain Error
// (kMalformedEnvelopeMessage) when the body is not an envelope.
QJsonValue unwrapBaseResponse(const QJsonValue &body, std::optional<int> httpStatus = std::nullopt);

} // namespace plix
