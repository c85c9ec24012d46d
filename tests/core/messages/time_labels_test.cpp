/*
 * Checks the texts that timestamps and day labels get at fixed local date-times, and when a time
 * divider appears. Each formatting call is handed its own "now", so no result depends on the
 * machine's clock.
 */
#include "core/messages/time_labels.h"

#include "core/messages/message_readers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The default 9:05 has two one-digit parts, so the expectations built on it also require zero
// padding.
QDateTime local(int year, int month, int day, int hour = 9, int minute = 5) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

TEST(TimeLabels, MessageTimeByDistanceAndLocale) {
    // Wednesday 2026-03-11, late in the day.
    const QDateTime now = local(2026, 3, 11, 23, 59);
    struct Row {
        QDateTime date;
        const char *locale;
        QString expected;
    };
    // Distances count calendar days, not hours. March 5 is six days back and still gets a weekday;
    // March 4, at seven, gets a date. A different year adds the year, even for December, and
    // tomorrow is written as a plain date. The fr-FR row shows the fallback to Chinese.
    const Row rows[] = {
        {local(2026, 3, 11, 0, 1), "en-US", u"00:01"_s},
        {local(2026, 3, 10), "en-US", u"Yesterday 09:05"_s},
        {local(2026, 3, 10), "ko-KR", u"어제 09:05"_s},
        {local(2026, 3, 10), "zh-CN", u"昨天 09:05"_s},
        {local(2026, 3, 8), "en-US", u"Sunday 09:05"_s},
        {local(2026, 3, 5), "ko-KR", u"목요일 09:05"_s},
        {local(2026, 3, 5), "fr-FR", u"星期四 09:05"_s},
        {local(2026, 3, 4), "en-US", u"Mar 4 09:05"_s},
        {local(2026, 3, 4), "ko-KR", u"3월 4일 09:05"_s},
        {local(2026, 3, 4), "zh-CN", u"3月4日 09:05"_s},
        {local(2025, 12, 31), "en-US", u"Dec 31, 2025 09:05"_s},
        {local(2025, 12, 31), "ko-KR", u"2025년 12월 31일 09:05"_s},
        {local(2025, 12, 31), "zh-CN", u"2025年12月31日 09:05"_s},
        {local(2026, 3, 12), "en-US", u"Mar 12 09:05"_s},
    };
    for (const Row &row : rows)
        EXPECT_EQ(formatMessageTime(row.date, now, QString::fromLatin1(row.locale)), row.expected);
    EXPECT_EQ(formatMessageTime(local(2026, 3, 10), now), u"昨天 09:05"_s) << "Chinese by default";
}

TEST(TimeLabels, DayLabelsAndDividers) {
    const QDateTime now = local(2026, 3, 11);
    EXPECT_EQ(formatDayLabel(local(2026, 3, 4), now, u"en-US"), u"Mar 4"_s);
    EXPECT_EQ(formatDayLabel(local(2025, 3, 4), now, u"ko-KR"), u"2025년 3월 4일"_s);
    EXPECT_EQ(formatDayLabel(local(2026, 3, 4), now, u"zh-CN"), u"2026-03-04"_s);
    EXPECT_EQ(formatAbsoluteDateTime(local(2026, 3, 4, 18, 30), now, u"en-US"), u"Mar 4 18:30"_s);

    // With no earlier message there is always a divider. Otherwise the gap must exceed 300'000; an
    // equal gap shows none.
    EXPECT_TRUE(shouldShowTimeDivider(std::nullopt, 1000));
    EXPECT_FALSE(shouldShowTimeDivider(0, 300'000));
    EXPECT_TRUE(shouldShowTimeDivider(0, 300'001));
}

} // namespace
} // namespace plix
