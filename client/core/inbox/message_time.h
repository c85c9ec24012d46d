#pragma once

#include <QtCore/QString>
#include <QtCore/QTimeZone>

namespace plix {

// The time label of a message ("14:05", "Yesterday 09:30", "Monday 08:00",
// "Mar 4 10:00", "Mar 4, 2023 10:00" and the ko-KR and zh forms), comparing
// calendar days in `zone`. Locales other than en-US and ko-KR use the zh
// forms.
QString formatMessageTime(qint64 dateMs, qint64 nowMs, QStringView locale,
                          const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace plix
