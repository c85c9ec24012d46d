/*
 * Pure helpers for sign-in: one brings an email address to a uniform form, the other turns a
 * rate-limit error into a countdown or nullopt.
 */
#include "core/session/sign_in_rules.h"

#include "core/env/api_response.h"
#include "core/text/trim.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {

QString normalizeEmail(const QString &email) {
    return trim(email).toLower();
}

std::optional<int> destinationRetrySeconds(const ApiResponseError &error) {
    const std::optional<RateLimit> limit = error.rateLimit();
    if (!limit || limit->limitScope != u"destination"_s)
        return std::nullopt;
    const double seconds = limit->retryAfterSeconds;
    // With the limit at 60, 60 passes while 0, 61 and 1.5 give nullopt; NaN does too, since it
    // differs from itself.
    if (std::trunc(seconds) != seconds || seconds < 1 || seconds > kOtpResendSeconds)
        return std::nullopt;
    return int(seconds);
}

} // namespace plix
