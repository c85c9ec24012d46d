#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace plix {

// Zone suffix for the service's zone-less timestamps (the market's
// naiveTimestampOffset). Set once at start-up by applyMarket, before any
// response is read.
void configureNaiveTimestampOffset(const QString &offset);

// A date and time with no zone designator gets the configured suffix; any
// other text comes back unchanged.
QString normalizeServerTimestamp(const QString &text);

// Milliseconds since the epoch, NaN for an empty or unreadable text.
double parseServerTimestampMs(const QString &text);

// The same instant as a UTC date-time; invalid where the above gives NaN.
QDateTime parseServerDate(const QString &text);

} // namespace plix
