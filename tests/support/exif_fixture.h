#pragma once

// Builds the EXIF APP1 segment of a JPEG by hand, so tests can give a photo
// any orientation, camera, time and location (or damage) they need.

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <optional>

namespace plix::test {

struct ExifFields {
    bool bigEndian = false;
    std::optional<QByteArray> make, model;
    std::optional<quint16> orientation;
    std::optional<QByteArray> taken;  // "2024:05:01 13:45:10"
    std::optional<QByteArray> offset; // "+09:00"
    std::optional<quint32> pixelX, pixelY;
    // Degrees, minutes, seconds; references "N"/"S", "E"/"W".
    std::optional<QList<double>> lat, lng;
    QByteArray latRef = "N", lngRef = "E";
    std::optional<double> alt;
    quint8 altRef = 0;
};

// The APP1 segment (marker, length, "Exif\0\0", TIFF block).
QByteArray exifSegment(const ExifFields &fields);

// An XMP APP1 segment with the given packet text.
QByteArray xmpSegment(const QByteArray &packet);

// `jpeg` (starting with SOI) with the segments inserted right after SOI.
QByteArray withSegments(const QByteArray &jpeg, const QList<QByteArray> &segments);

// SOI, the segments, a tiny scan and EOI: enough for the metadata walker.
QByteArray minimalJpeg(const QList<QByteArray> &segments);

} // namespace plix::test
