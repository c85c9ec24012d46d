/*
 * Turns moments in epoch milliseconds into short time texts in three language forms. A formatter
 * finds the local day and time of day through a cached zone offset, then picks the words before
 * the time by how many days lie between that day and today. Those words are cached for one day and
 * depend on today, so setNow drops them. The free functions at the end build a formatter for a
 * single label or work in system local time.
 */
#include "core/messages/time_labels.h"

#include <QtCore/QDateTime>

#include <array>
#include <limits>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using Form = MessageTimeFormatter::Form;

// The match is exact and case sensitive, so "en" or "en-GB" gets the Chinese forms too.
Form formOf(QStringView locale) {
    if (locale == u"en-US")
        return Form::English;
    if (locale == u"ko-KR")
        return Form::Korean;
    return Form::Chinese;
}

// The tables begin with Sunday, so day 7 wraps to index 0 while Monday 1 to Saturday 6 index
// directly.
QString weekday(Form form, int dayOfWeek) {
    static const std::array<QString, 7> english = {u"Sunday"_s,   u"Monday"_s, u"Tuesday"_s, u"Wednesday"_s,
                                                   u"Thursday"_s, u"Friday"_s, u"Saturday"_s};
    static const std::array<QString, 7> korean = {u"일요일"_s, u"월요일"_s, u"화요일"_s, u"수요일"_s,
                                                  u"목요일"_s, u"금요일"_s, u"토요일"_s};
    static const std::array<QString, 7> chinese = {u"星期日"_s, u"星期一"_s, u"星期二"_s, u"星期三"_s,
                                                   u"星期四"_s, u"星期五"_s, u"星期六"_s};
    const int index = dayOfWeek % 7; // Qt counts Monday 1 .. Sunday 7
    return form == Form::English ? english[index] : form == Form::Korean ? korean[index] : chinese[index];
}

// The date must be valid, since month 0 has no entry in the table. March 4 reads index 2 and gives
// "Mar 4".
QString monthDay(Form form, const QDate &date) {
    static const std::array<QString, 12> months = {u"Jan"_s, u"Feb"_s, u"Mar"_s, u"Apr"_s, u"May"_s, u"Jun"_s,
                                                   u"Jul"_s, u"Aug"_s, u"Sep"_s, u"Oct"_s, u"Nov"_s, u"Dec"_s};
    const QString month = QString::number(date.month());
    const QString day = QString::number(date.day());
    switch (form) {
    case Form::English:
        return months[date.month() - 1] + u" "_s + day;
    case Form::Korean:
        return month + u"월 "_s + day + u"일"_s;
    case Form::Chinese:
        break;
    }
    return month + u"月"_s + day + u"日"_s;
}

QString yesterday(Form form) {
    return form == Form::English ? u"Yesterday"_s : form == Form::Korean ? u"어제"_s : u"昨天"_s;
}

// "HH:mm" without QDateTime::toString, which parses its format on every call.
QString clockTime(const QTime &time) {
    const int h = time.hour(), m = time.minute();
    const QChar digits[] = {QChar(u'0' + h / 10), QChar(u'0' + h % 10), QChar(u':'), QChar(u'0' + m / 10),
                            QChar(u'0' + m % 10)};
    return QString(digits, 5);
}

// The month-day form, with the year when it is not the current one.
QString dateForm(Form form, const QDate &date, const QDate &today) {
    const QString md = monthDay(form, date);
    // Calendar years are compared, not distance: on January 2, 2024 a message of December 20, 2023
    // already shows its year.
    if (date.year() == today.year())
        return md;
    const QString year = QString::number(date.year());
    switch (form) {
    case Form::English:
        return md + u", "_s + year;
    case Form::Korean:
        return year + u"년 "_s + md;
    case Form::Chinese:
        break;
    }
    return year + u"年"_s + md;
}

} // namespace

MessageTimeFormatter::MessageTimeFormatter(qint64 nowMs, QStringView locale, const QTimeZone &zone)
    : nowMs_(nowMs), form_(formOf(locale)), zone_(zone) {
    setNow(nowMs);
}

// The cached words go because "Yesterday" may now be a weekday. The offset span stays, as it
// depends on the zone alone.
void MessageTimeFormatter::setNow(qint64 nowMs) {
    nowMs_ = nowMs;
    today_ = localDay(nowMs);
    prefixDay_ = QDate();
}

// The span is half open and starts as 0 to 0, which holds no moment, so the first call has to ask
// the zone.
int MessageTimeFormatter::offsetAt(qint64 ms) {
    if (ms >= spanFrom_ && ms < spanTo_)
        return spanOffset_;
    constexpr qint64 kNever = std::numeric_limits<qint64>::max();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    spanOffset_ = zone_.offsetFromUtc(at);
    spanFrom_ = -kNever;
    spanTo_ = kNever;
    // Without transitions the span stays unbounded and the zone is asked just once. The extra
    // millisecond below makes a transition exactly at `ms` count as the start of its span, because
    // previousTransition looks strictly before its argument.
    if (zone_.hasTransitions()) {
        // The last transition at or before `ms`, and the first after it.
        const QTimeZone::OffsetData last = zone_.previousTransition(at.addMSecs(1));
        const QTimeZone::OffsetData next = zone_.nextTransition(at);
        if (last.atUtc.isValid())
            spanFrom_ = last.atUtc.toMSecsSinceEpoch();
        if (next.atUtc.isValid())
            spanTo_ = next.atUtc.toMSecsSinceEpoch();
    }
    return spanOffset_;
}

QDate MessageTimeFormatter::localDay(qint64 ms, int *msOfDay) {
    constexpr qint64 kDayMs = 86'400'000;
    constexpr qint64 kEpochJulianDay = 2440588;
    const qint64 localMs = ms + qint64(offsetAt(ms)) * 1000;
    // Division rounds toward zero, so moments before 1970 need one day less. In UTC, -1 ms gives
    // day -1 and 86,399,999 ms of the day, the last millisecond of 1969-12-31.
    const qint64 days = localMs / kDayMs - (localMs % kDayMs < 0 ? 1 : 0);
    if (msOfDay)
        *msOfDay = int(localMs - days * kDayMs);
    return QDate::fromJulianDay(days + kEpochJulianDay);
}

QString MessageTimeFormatter::format(qint64 dateMs) {
    int msOfDay = 0;
    const QDate date = localDay(dateMs, &msOfDay);
    const QString time = clockTime(QTime::fromMSecsSinceStartOfDay(msOfDay));
    // Positive for past days, negative for future ones, which fall through to the date form. If
    // today is Wednesday, March 6, 2024, then March 5 is "Yesterday", February 29 is 6 days back
    // and "Thursday", and February 28 is 7 back and "Feb 28", since its weekday would be today's.
    const qint64 daysBefore = date.daysTo(today_);
    if (daysBefore == 0)
        return time;
    if (date != prefixDay_) {
        prefixDay_ = date;
        prefix_ = (daysBefore == 1                       ? yesterday(form_)
                   : daysBefore >= 2 && daysBefore <= 6 ? weekday(form_, date.dayOfWeek())
                                                        : dateForm(form_, date, today_))
            + u' ';
    }
    return prefix_ + time;
}

// Nothing is cached between calls here; a list of labels is cheaper with one formatter kept.
QString formatMessageTime(qint64 dateMs, qint64 nowMs, QStringView locale, const QTimeZone &zone) {
    return MessageTimeFormatter(nowMs, locale, zone).format(dateMs);
}

QString formatMessageTime(const QDateTime &date, const QDateTime &now, QStringView locale) {
    return formatMessageTime(date.toMSecsSinceEpoch(), now.toMSecsSinceEpoch(), locale);
}

// No weekday or "Yesterday" appears here: `now` only decides whether the year is shown, and the
// Chinese form ignores it.
QString formatDayLabel(const QDateTime &date, const QDateTime &now, QStringView locale) {
    const Form form = formOf(locale);
    const QDate day = date.toLocalTime().date();
    if (form == Form::Chinese)
        return day.toString(u"yyyy-MM-dd"_s);
    return dateForm(form, day, now.toLocalTime().date());
}

QString formatAbsoluteDateTime(const QDateTime &date, const QDateTime &now, QStringView locale) {
    return formatDayLabel(date, now, locale) + u" "_s + clockTime(date.toLocalTime().time());
}

} // namespace plix
