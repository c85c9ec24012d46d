/*
 * Checks the fixed rules under the realtime client with plain inputs and exact results: timing
 * arithmetic, frame ids, token checks and error texts. Nothing here needs a socket or an event
 * loop. The timing values also underlie the manager tests, which advance their clock by amounts
 * chosen to fall before, on or after these limits.
 */
#include "core/realtime/access_token_check.h"
#include "core/realtime/frame_id.h"
#include "core/realtime/realtime_errors.h"
#include "core/realtime/realtime_timing.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

using namespace plix;
using namespace Qt::StringLiterals;
namespace timing = plix::realtime_timing;

// Anything that is not a finite positive number gives the default of 25,000. Positive numbers are
// held between 1,000 and 120,000 and lose their fraction, so 40,000.7 becomes 40,000.
TEST(RealtimeTiming, HeartbeatIntervalIsClampedAndDefaulted) {
    struct Case {
        QJsonValue value;
        qint64 expected;
    };
    const Case cases[] = {
        {QJsonValue(), 25'000},
        {QJsonValue(u"10"_s), 25'000},
        {QJsonValue(0), 25'000},
        {QJsonValue(-5'000), 25'000},
        {QJsonValue(std::numeric_limits<double>::infinity()), 25'000},
        {QJsonValue(1), 1'000},
        {QJsonValue(10'000), 10'000},
        {QJsonValue(40'000.7), 40'000},
        {QJsonValue(1e15), 120'000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(timing::heartbeatIntervalFrom(c.value), c.expected) << c.value.toDouble();
}

// Stale comes 5,000 ms after one interval and dead another 40,000 ms later: an interval of 10,000
// gives 15,000 and 55,000.
TEST(RealtimeTiming, StaleAndDeadThresholds) {
    EXPECT_EQ(timing::staleThresholdFor(40'000), 45'000);
    EXPECT_EQ(timing::deadThresholdFor(40'000), 85'000);
    EXPECT_EQ(timing::staleThresholdFor(10'000), 15'000);
    EXPECT_EQ(timing::deadThresholdFor(10'000), 55'000);
}

TEST(RealtimeTiming, ReconnectBackOffDoublesToThirtySeconds) {
    const qint64 expected[] = {1'000, 2'000, 4'000, 8'000, 16'000, 30'000, 30'000, 30'000};
    for (int attempt = 0; attempt < 8; ++attempt)
        EXPECT_EQ(timing::reconnectDelayMs(attempt), expected[attempt]);
    // Doubling a thousand times would overflow 64 bits, so the cap has to hold without computing
    // the power.
    EXPECT_EQ(timing::reconnectDelayMs(1'000), 30'000);
}

TEST(RealtimeFrameId, HasTimeCounterAndRandomParts) {
    const QRegularExpression shape(u"^web-([0-9a-z]+)-([0-9]+)-([0-9a-z]{8})$"_s);
    const auto first = shape.match(makeFrameId(1'700'000'000'000));
    const auto second = shape.match(makeFrameId(1'700'000'000'000));
    ASSERT_TRUE(first.hasMatch());
    ASSERT_TRUE(second.hasMatch());
    EXPECT_EQ(first.captured(1), QString::number(1'700'000'000'000LL, 36));
    // Both ids use the same time, so the counter is what is sure to tell them apart.
    EXPECT_EQ(second.captured(2).toULongLong(), first.captured(2).toULongLong() + 1);
}

TEST(RealtimeAccessToken, OnlyWellFormedTokensMayEnterTheSubprotocolList) {
    // Middle segment of the good token: {"sub":"u1"}.
    const QString claims = u"eyJzdWIiOiJ1MSJ9"_s;
    // An empty result means the token is accepted; any other result is the reason for refusing it.
    EXPECT_TRUE(accessTokenProblem(u"h-_1."_s + claims + u".s_ig-"_s).isEmpty());
    const QString bad[] = {
        u"plain"_s,
        u"a."_s + claims,
        u"a."_s + claims + u".s.x"_s,
        u"a."_s + claims + u".s="_s,        // padding
        u"a."_s + claims + u".s g"_s,       // space would break the header
        u"a."_s + claims + u".s,bearer.x"_s, // would inject another subprotocol
        u"a..s"_s,
        u"a.eyJuYW1lIjoieCJ9.s"_s,           // {"name":"x"}: no subject
        u"a.eyJzdWIiOjF9.s"_s,               // {"sub":1}
        u"a.!!!.s"_s,
    };
    for (const QString &token : bad) {
        const QString problem = accessTokenProblem(token);
        EXPECT_FALSE(problem.isEmpty()) << qPrintable(token);
        EXPECT_FALSE(problem.contains(token)) << "the reason must not quote the token";
    }
}

TEST(RealtimeErrors, NamesAndMessages) {
    // With no message from the server the text falls back to the code.
    EXPECT_EQ(RealtimeNackError(u"E1"_s, QString()).message(), u"realtime nack: E1");
    EXPECT_EQ(RealtimeNackError(u"E1"_s, u"nope"_s).message(), u"nope");
    EXPECT_EQ(RealtimeNackError(u"E1"_s, u"nope"_s).name(), u"RealtimeNackError");
    EXPECT_EQ(RealtimeTimeoutError().message(), u"realtime ack timeout");
    EXPECT_EQ(RealtimeNotReadyError().message(), u"realtime not ready");
    EXPECT_EQ(RealtimeDisconnectedError().message(), u"realtime disconnected");
}
