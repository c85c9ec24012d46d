#pragma once

// Reading and removing a photo's metadata straight from JPEG bytes: a walker
// of the JPEG segments and the TIFF directories inside the EXIF segment.
// Every length, offset and count is checked against the bytes it points
// into; anything that does not fit is treated as absent.

#include "core/messages/image_exif.h"

#include <QtCore/QByteArray>

namespace plix {

// The EXIF summary of a JPEG: time taken, location, make and model,
// orientation and pixel dimensions. Only the first kExifScanBytes are read.
// Fields that are missing or out of range are left out.
inline constexpr qsizetype kExifScanBytes = 131072;
ImImageExif readJpegExif(const QByteArray &jpeg);

// Removes the location from a JPEG in place, keeping every other byte: each
// entry of the EXIF GPS directory and the data it points to are zeroed and
// the directory's count set to 0, and an XMP packet naming GPSLatitude or
// GPSLongitude is blanked with spaces. Returns whether anything changed.
bool stripJpegLocation(QByteArray &jpeg);

// "2024:05:01 13:45:10" (+ "+09:00") as "2024-05-01T13:45:10+09:00"; empty
// when the parts are out of range.
QString exifDateTimeToIso(const QByteArray &dateTime, const QByteArray &offset);

} // namespace plix
