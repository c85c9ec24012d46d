/*
 * Keeps one deadline per key on the monotonic clock, so wall-clock changes don't shift a
 * countdown, and derives from it the seconds to show and the wait until that number changes.
 */
#include "app/features/session/otp_deadlines.h"

#include "core/env/api_response.h"
#include "core/session/sign_in_rules.h"
#include "core/time/clock.h"

using namespace Qt::StringLiterals;

namespace plix::app {

QString OtpDeadlines::keyFor(const QString &apiOrigin, const QString &target) {
    return apiOrigin + u"|"_s + target;
}

void OtpDeadlines::start(const QString &key, int seconds) {
    const qint64 now = clock_.monotonicMs();
    // Expired entries go at each start, so old targets don't pile up.
    deadlines_.removeIf([now](const auto &entry) { return entry.value() <= now; });
    deadlines_.insert(key, now + qint64(seconds) * 1000);
}

qint64 OtpDeadlines::remainingMs(const QString &key) const {
    const auto found = deadlines_.constFind(key);
    if (found == deadlines_.cend())
        return 0;
    return std::max<qint64>(0, *found - clock_.monotonicMs());
}

int OtpDeadlines::remainingSeconds(const QString &key) const {
    // Rounds up: 1001 ms gives 2, 1 ms gives 1, and 0 appears only once the time is out.
    return int((remainingMs(key) + 999) / 1000);
}

qint64 OtpDeadlines::msUntilNextChange(const QString &key) const {
    const qint64 left = remainingMs(key);
    if (left <= 0)
        return -1;
    const qint64 partial = left % 1000;
    // At 2300 ms the count is 3 and drops to 2 after 300 ms; at exactly 2000 it holds for a full
    // second.
    return partial == 0 ? 1000 : partial;
}

std::optional<int> destinationRetrySeconds(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiResponseError &error) {
        return plix::destinationRetrySeconds(error);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace plix::app
