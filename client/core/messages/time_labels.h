#pragma once

// The time labels of the chat: next to messages, on day dividers and in full.
// Days are compared in local time; locales other than "en-US" and "ko-KR"
// use the Chinese forms.

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace plix {

inline constexpr QStringView kDefaultTimeLabelLocale = u"zh-CN";

// "14:05", "Yesterday 14:05", "Monday 14:05", "Mar 4 14:05", "Mar 4, 2024 14:05".
QString formatMessageTime(const QDateTime &date, const QDateTime &now, QStringView locale = kDefaultTimeLabelLocale);
// "Mar 4" / "Mar 4, 2024" (en-US, and the ko-KR forms), else "2024-03-04".
QString formatDayLabel(const QDateTime &date, const QDateTime &now, QStringView locale = kDefaultTimeLabelLocale);
QString formatAbsoluteDateTime(const QDateTime &date, const QDateTime &now,
                               QStringView locale = kDefaultTimeLabelLocale);

} // namespace plix
