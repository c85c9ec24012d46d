/*
 * Turns ISO 8601 texts into milliseconds since the epoch. A date and time without a zone first
 * gets the configured offset, which is shared by the whole process. One pattern then splits the
 * text, the parts are checked and read as UTC, and the offset is taken off. The date-time form
 * wraps the numeric one, so both accept the same texts.
 */
#include "core/env/server_timestamp.h"

#include <QtCore/QRegularExpression>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

QString &naiveOffset() {
    static QString offset = u"+08:00"_s;
    return offset;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ISO 8601 forms: a date (year, month, day; later parts optional) read as
// UTC, or a date and time that carries "Z" or an offset.
const QRegularExpression &isoPattern() {
    // A time must carry a zone to match here, which is why zone-less texts are normalized first.
    static const QRegularExpression pattern(
        uR"(^(\d{4})(?:-(\d{2})(?:-(\d{2}))?)?)"
        uR"((?:T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?(Z|[+-]\d{2}:\d{2}))?$)"_s);
    return pattern;
}

int capturedInt(const QRegularExpressionMatch &match, int group, int fallback) {
    return match.hasCaptured(group) ? match.captured(group).toInt() : fallback;
}

} // namespace

void configureNaiveTimestampOffset(const QString &offset) {
    // Appended as it stands, so a suffix the pattern rejects, such as "+8", makes every zone-less
    // time unreadable.
    naiveOffset() = offset;
}

QString normalizeServerTimestamp(const QString &text) {
    static const QRegularExpression naive(uR"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?$)"_s);
    return naive.match(text).hasMatch() ? text + naiveOffset() : text;
}

double parseServerTimestampMs(const QString &text) {
    if (text.isEmpty())
        return kNaN;
    const QRegularExpressionMatch match = isoPattern().match(normalizeServerTimestamp(text));
    if (!match.hasMatch())
        return kNaN;
    // Missing parts default to the first: "2024-05" is read as 1 May 2024.
    const QDate date(match.captured(1).toInt(), capturedInt(match, 2, 1), capturedInt(match, 3, 1));
    const int hour = capturedInt(match, 4, 0);
    const int minute = capturedInt(match, 5, 0);
    const int second = capturedInt(match, 6, 0);
    // The fraction counts to the millisecond; further digits are dropped.
    const int millis = match.hasCaptured(7) ? match.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
    // QTime has no hour 24, so 24:00:00 is read as 00:00 and a day is added at the end. 24:00:01
    // keeps its hour and fails the validity check.
    const bool endOfDay = hour == 24 && minute == 0 && second == 0 && millis == 0;
    const QTime time(endOfDay ? 0 : hour, minute, second, millis);
    if (!date.isValid() || !time.isValid())
        return kNaN;
    int offsetSeconds = 0;
    if (const QString zone = match.captured(8); !zone.isEmpty() && zone != u"Z") {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        // The pattern takes any two digits, so "+99:99" gets this far.
        if (hours > 23 || minutes > 59)
            return kNaN;
        offsetSeconds = (zone.front() == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    const QDateTime utc(date, time, Qt::UTC);
    // For 08:00+08:00, 28800 seconds come off 08:00 UTC, giving 00:00 UTC.
    return double(utc.toMSecsSinceEpoch() - qint64(offsetSeconds) * 1000 + (endOfDay ? 86'400'000 : 0));
}

QDateTime parseServerDate(const QString &text) {
    const double ms = parseServerTimestampMs(text);
    // NaN must be caught before the cast, since converting it to an integer is undefined.
    if (std::isnan(ms))
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

} // namespace plix
