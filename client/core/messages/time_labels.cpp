#include "core/messages/time_labels.h"

using namespace Qt::StringLiterals;

namespace plix {

namespace {

enum class Style { English, Korean, Chinese };

Style styleOf(QStringView locale) {
    if (locale == u"en-US")
        return Style::English;
    if (locale == u"ko-KR")
        return Style::Korean;
    return Style::Chinese;
}

QString clockTime(const QTime &time) { return time.toString(u"HH:mm"_s); }

QString weekday(const QDate &date, Style style) {
    static const QStringView english[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday",
                                          u"Thursday", u"Friday", u"Saturday"};
    static const QStringView korean[] = {u"일요일", u"월요일", u"화요일", u"수요일", u"목요일", u"금요일", u"토요일"};
    static const QStringView chinese[] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
    const int index = date.dayOfWeek() % 7;
    switch (style) {
    case Style::English:
        return english[index].toString();
    case Style::Korean:
        return korean[index].toString();
    case Style::Chinese:
        break;
    }
    return chinese[index].toString();
}

QString monthDay(const QDate &date, Style style) {
    static const QStringView months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                         u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    const QString day = QString::number(date.day());
    const QString month = QString::number(date.month());
    switch (style) {
    case Style::English:
        return months[date.month() - 1].toString() + u" "_s + day;
    case Style::Korean:
        return month + u"월 "_s + day + u"일"_s;
    case Style::Chinese:
        break;
    }
    return month + u"月"_s + day + u"日"_s;
}

// The month-day form, with the year when it is not the current one.
QString dateForm(const QDate &date, const QDate &today, Style style) {
    if (date.year() == today.year())
        return monthDay(date, style);
    const QString year = QString::number(date.year());
    switch (style) {
    case Style::English:
        return monthDay(date, style) + u", "_s + year;
    case Style::Korean:
        return year + u"년 "_s + monthDay(date, style);
    case Style::Chinese:
        break;
    }
    return year + u"年"_s + monthDay(date, style);
}

} // namespace

QString formatMessageTime(const QDateTime &date, const QDateTime &now, QStringView locale) {
    const Style style = styleOf(locale);
    const QDateTime local = date.toLocalTime();
    const QDate today = now.toLocalTime().date();
    const qint64 daysAgo = local.date().daysTo(today);
    const QString time = clockTime(local.time());
    if (daysAgo == 0)
        return time;
    if (daysAgo == 1) {
        const QString yesterday =
            style == Style::English ? u"Yesterday"_s : (style == Style::Korean ? u"어제"_s : u"昨天"_s);
        return yesterday + u" "_s + time;
    }
    if (daysAgo >= 2 && daysAgo <= 6)
        return weekday(local.date(), style) + u" "_s + time;
    return dateForm(local.date(), today, style) + u" "_s + time;
}

QString formatDayLabel(const QDateTime &date, const QDateTime &now, QStringView locale) {
    const Style style = styleOf(locale);
    const QDate day = date.toLocalTime().date();
    if (style == Style::Chinese)
        return day.toString(u"yyyy-MM-dd"_s);
    return dateForm(day, now.toLocalTime().date(), style);
}

QString formatAbsoluteDateTime(const QDateTime &date, const QDateTime &now, QStringView locale) {
    return formatDayLabel(date, now, locale) + u" "_s + clockTime(date.toLocalTime().time());
}

} // namespace plix
