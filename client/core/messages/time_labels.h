#pragma once

// The time labels of messages: in the inbox, next to messages, on day
// dividers and in full. Locales other than "en-US" and "ko-KR" use the
// Chinese forms.

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QTimeZone>

namespace plix {

inline constexpr QStringView kDefaultTimeLabelLocale = u"zh-CN";

// Time labels of messages against a moment "now": the day of now is worked
// out once per moment, not per label, and the zone is asked for its offset
// once per span between two of its transitions.
class MessageTimeFormatter {
public:
    MessageTimeFormatter(qint64 nowMs, QStringView locale, const QTimeZone &zone = QTimeZone::systemTimeZone());

    qint64 nowMs() const { return nowMs_; }
    void setNow(qint64 nowMs);
    // "14:05", "Yesterday 09:30", "Monday 08:00", "Mar 4 10:00",
    // "Mar 4, 2023 10:00" and the ko-KR and zh forms, comparing calendar days
    // in the zone.
    QString format(qint64 dateMs);

    enum class Form { English, Korean, Chinese };

private:
    // The zone's offset from UTC at `ms`, in seconds.
    int offsetAt(qint64 ms);
    // The calendar day in the zone at `ms`, and the milliseconds since it began.
    QDate localDay(qint64 ms, int *msOfDay = nullptr);

    qint64 nowMs_;
    Form form_;
    QTimeZone zone_;
    QDate today_;
    // The offset holds between two transitions of the zone, and messages
    // mostly lie within one such span: asking the zone per label costs more
    // than the label.
    qint64 spanFrom_ = 0, spanTo_ = 0;
    int spanOffset_ = 0;
    // Messages come in runs of one day: its words before the time, made once.
    QDate prefixDay_;
    QString prefix_;
};

// One label; see MessageTimeFormatter::format.
QString formatMessageTime(qint64 dateMs, qint64 nowMs, QStringView locale,
                          const QTimeZone &zone = QTimeZone::systemTimeZone());
// The same in local time.
QString formatMessageTime(const QDateTime &date, const QDateTime &now, QStringView locale = kDefaultTimeLabelLocale);
// "Mar 4" / "Mar 4, 2024" (en-US, and the ko-KR forms), else "2024-03-04".
QString formatDayLabel(const QDateTime &date, const QDateTime &now, QStringView locale = kDefaultTimeLabelLocale);
QString formatAbsoluteDateTime(const QDateTime &date, const QDateTime &now,
                               QStringView locale = kDefaultTimeLabelLocale);

} // namespace plix
