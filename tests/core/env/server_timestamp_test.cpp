/*
 * Checks how server times without a zone are completed and turned into milliseconds since the
 * epoch. normalizeServerTimestamp appends the configured offset to a date-time that has none, and
 * the parse functions read such texts with that offset. The offset is process-wide, so a test sets
 * the one it needs before calling them.
 */
#include "core/env/server_timestamp.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

class ServerTimestamp : public ::testing::Test {
protected:
    // Puts +08:00 back so that an offset set in one test does not leak into the next.
    void TearDown() override { configureNaiveTimestampOffset(u"+08:00"_s); }
};

TEST_F(ServerTimestamp, NormalisesOnlyZoneLessDateTimes) {
    configureNaiveTimestampOffset(u"Z"_s);
    // A bare date, a text that already has a zone and one with a trailing space come back
    // unchanged; fraction digits are kept as written.
    const struct {
        QString in;
        QString out;
    } cases[] = {{u"2024-03-01T10:20"_s, u"2024-03-01T10:20Z"_s},
                 {u"2024-03-01T10:20:30.123456"_s, u"2024-03-01T10:20:30.123456Z"_s},
                 {u"2024-03-01T10:20:30+02:00"_s, u"2024-03-01T10:20:30+02:00"_s},
                 {u"2024-03-01T10:20:30Z"_s, u"2024-03-01T10:20:30Z"_s},
                 {u"2024-03-01"_s, u"2024-03-01"_s},
                 {u"2024-03-01T10:20:30 "_s, u"2024-03-01T10:20:30 "_s}};
    for (const auto &c : cases)
        EXPECT_EQ(normalizeServerTimestamp(c.in), c.out) << c.in.toStdString();
}

TEST_F(ServerTimestamp, ParsesWithTheMarketOffset) {
    const double utc = 1709288430000; // 2024-03-01T10:20:30Z
    configureNaiveTimestampOffset(u"Z"_s);
    EXPECT_EQ(parseServerTimestampMs(u"2024-03-01T10:20:30"_s), utc);
    configureNaiveTimestampOffset(u"+08:00"_s);
    // At +08:00 the time 10:20:30 is 02:20:30 UTC, hence eight hours less. Fractions are cut to
    // milliseconds, so .123999 gives 123 and not 124, and 24:00 on 29 February is midnight of 1
    // March.
    const struct {
        QString text;
        double ms;
    } cases[] = {
        {u"2024-03-01T10:20:30"_s, utc - 8 * 3600'000},
        {u"2024-03-01T10:20:30.5"_s, utc - 8 * 3600'000 + 500},
        {u"2024-03-01T10:20:30.123999Z"_s, utc + 123},
        {u"2024-03-01T12:20:30+02:00"_s, utc},
        {u"2024-03-01T05:20:30-05:00"_s, utc},
        {u"2024-03-01"_s, 1709251200000}, // a bare date is midnight UTC
        {u"2024-02-29T24:00Z"_s, 1709251200000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseServerTimestampMs(c.text), c.ms) << c.text.toStdString();
    EXPECT_EQ(parseServerDate(u"2024-03-01T10:20:30Z"_s).toMSecsSinceEpoch(), qint64(utc));
}

TEST_F(ServerTimestamp, UnreadableTextsAreNaN) {
    // Impossible dates are refused rather than rolled over: 2023 has no 29 February, and there is
    // no month 13, hour 25 or offset of 25 hours.
    const QString texts[] = {QString(), u""_s, u"yesterday"_s, u"2023-02-29T10:00Z"_s, u"2024-13-01"_s,
                             u"2024-03-01T25:00Z"_s, u"2024-03-01T10:00+25:00"_s};
    for (const QString &text : texts)
        EXPECT_TRUE(std::isnan(parseServerTimestampMs(text))) << text.toStdString();
    EXPECT_FALSE(parseServerDate(u"nope"_s).isValid());
}

} // namespace
} // namespace plix
