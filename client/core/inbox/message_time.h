#pragma once

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QTimeZone>

namespace plix {

// Time labels of messages against one moment: the day of "now" is worked out
// once, which is what a list of labels would otherwise repeat per label.
class MessageTimeFormatter {
public:
    // Locales other than en-US and ko-KR use the zh forms.
    MessageTimeFormatter(qint64 nowMs, QStringView locale, const QTimeZone &zone = QTimeZone::systemTimeZone());

    qint64 nowMs() const { return nowMs_; }
    // "14:05", "Yesterday 09:30", "Monday 08:00", "Mar 4 10:00",
    // "Mar 4, 2023 10:00" and the ko-KR and zh forms, comparing calendar days
    // in the zone.
    QString format(qint64 dateMs);

    enum class Form { English, Korean, Chinese };

private:
    // The zone's offset from UTC at `ms`, in seconds.
    int offsetAt(qint64 ms);

    qint64 nowMs_;
    Form form_;
    QTimeZone zone_;
    QDate today_;
    // The offset holds between two transitions of the zone, and a list's
    // messages mostly lie within one such span: asking the zone per label
    // costs more than the label.
    qint64 spanFrom_ = 0, spanTo_ = 0;
    int spanOffset_ = 0;
};

// One label; see MessageTimeFormatter::format.
QString formatMessageTime(qint64 dateMs, qint64 nowMs, QStringView locale,
                          const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace plix
