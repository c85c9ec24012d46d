#pragma once

// The EXIF block sent along with an uploaded image. Every field is optional;
// the reader refuses values out of range, and the writer leaves out absent ones.

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace plix {

struct ImGps {
    double lat = 0;
    double lng = 0;
    std::optional<double> alt;
    bool operator==(const ImGps &) const = default;
};

struct ImImageExif {
    // At most 40 characters.
    std::optional<QString> takenAt;
    std::optional<ImGps> gps;
    // At most 64 characters each.
    std::optional<QString> make, model;
    // 1 to 8.
    std::optional<int> orientation;
    std::optional<qint64> width, height, bytes;
    bool operator==(const ImImageExif &) const = default;
};

ImImageExif readImImageExif(const QJsonValue &value);
QJsonObject imageExifToJson(const ImImageExif &exif);

} // namespace plix
