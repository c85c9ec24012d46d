/*
 * Steps OtpDeadlines through time with a ManualClock to check how a resend wait is rounded and
 * when its number changes, then gives destinationRetrySeconds a table of failures to check which
 * of them yield a wait. The two tests share no state: the second needs no clock, only an
 * exception_ptr. As no real time passes, exact millisecond values can be asserted.
 */
#include "app/features/session/otp_deadlines.h"
#include "core/env/api_response.h"
#include "core/time/manual_clock.h"

#include <QtCore/QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::app;

namespace {

// An empty scope leaves limitScope out of the data, so the "no scope" row tests a missing field.
// The last argument stays 429 whatever the code is, so the "not 429" row shows that `code`
// decides.
std::exception_ptr rateLimited(double code, const QJsonValue &retryAfter, const QString &scope) {
    QJsonObject data{{u"retryAfterSeconds"_s, retryAfter}};
    if (!scope.isEmpty())
        data.insert(u"limitScope"_s, scope);
    return std::make_exception_ptr(plix::ApiResponseError(code, u"Please wait"_s, data, 429));
}

} // namespace

TEST(OtpDeadlines, CountsDownInWholeSecondsRoundedUp) {
    plix::ManualClock clock;
    OtpDeadlines deadlines(clock);
    const QString key = OtpDeadlines::keyFor(u"https://api.test"_s, u"ada@example.com"_s);
    EXPECT_EQ(key, u"https://api.test|ada@example.com"_s);
    deadlines.start(key, 60);
    EXPECT_EQ(deadlines.remainingSeconds(key), 60);
    clock.advance(1);
    EXPECT_EQ(deadlines.remainingSeconds(key), 60);
    // With 59,999 ms left the wait rounds up to 60, and the number next changes 999 ms later, at
    // 59,000 ms left.
    EXPECT_EQ(deadlines.msUntilNextChange(key), 999);
    clock.advance(999);
    EXPECT_EQ(deadlines.remainingSeconds(key), 59);
    // A wall clock change does not shorten the wait.
    clock.jumpWall(3'600'000);
    EXPECT_EQ(deadlines.remainingSeconds(key), 59);
    clock.advance(59'000);
    EXPECT_EQ(deadlines.remainingSeconds(key), 0);
    // -1 says that no further change is due.
    EXPECT_EQ(deadlines.msUntilNextChange(key), -1);
    EXPECT_EQ(deadlines.remainingSeconds(u"other"_s), 0);
}

TEST(OtpDeadlines, DestinationRetrySeconds) {
    struct Row {
        std::exception_ptr failure;
        std::optional<int> seconds;
        const char *why;
    };
    const Row rows[] = {
        {rateLimited(429, 30, u"destination"_s), 30, "destination limit"},
        {rateLimited(429, 60, u"destination"_s), 60, "upper bound"},
        {rateLimited(429, 1, u"destination"_s), 1, "lower bound"},
        {rateLimited(429, 75, u"destination"_s), std::nullopt, "above 60"},
        {rateLimited(429, 0, u"destination"_s), std::nullopt, "zero"},
        {rateLimited(429, 12.5, u"destination"_s), std::nullopt, "not whole"},
        {rateLimited(429, 30, u"ip"_s), std::nullopt, "other scope"},
        {rateLimited(429, 30, {}), std::nullopt, "no scope"},
        {rateLimited(400, 30, u"destination"_s), std::nullopt, "not 429"},
        {std::make_exception_ptr(plix::Error(u"Error"_s, u"offline"_s)), std::nullopt, "network"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(destinationRetrySeconds(row.failure), row.seconds) << row.why;
}
