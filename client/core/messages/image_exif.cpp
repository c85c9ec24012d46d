/*
 * Reads an image's EXIF block from JSON and writes it back under the same keys. Reading goes
 * through schema checks, while writing repeats none of them and relies on the struct already
 * holding acceptable values.
 */
#include "core/messages/image_exif.h"

#include "core/schema/schema.h"

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// Builds a reader for the inclusive range, so 90 passes as a latitude and 90.5 fails. The bounds
// are captured by value because the reader is used after this function has returned.
auto numberIn(double min, double max) {
    return [min, max](const QJsonValue &value) {
        const double n = schema::number(value);
        if (n < min || n > max)
            schema::fail(u"out of range"_s);
        return n;
    };
}

ImGps readGps(const QJsonValue &value) {
    schema::Object o(value);
    ImGps gps;
    // Once a gps object is present, both coordinates are mandatory; altitude may be missing and
    // has no range.
    gps.lat = o.required("lat", numberIn(-90, 90));
    gps.lng = o.required("lng", numberIn(-180, 180));
    gps.alt = o.optional("alt", schema::number);
    return gps;
}

} // namespace

ImImageExif readImImageExif(const QJsonValue &value) {
    schema::Object o(value);
    const auto positive = schema::integerIn(1, schema::kMaxSafeInteger);
    ImImageExif exif;
    exif.takenAt = o.optional("takenAt", schema::stringLength(0, 40));
    exif.gps = o.optional("gps", readGps);
    exif.make = o.optional("make", schema::stringLength(0, 64));
    exif.model = o.optional("model", schema::stringLength(0, 64));
    // The reader yields a wider integer; the 1 to 8 limit makes narrowing to int lossless.
    if (const auto orientation = o.optional("orientation", schema::integerIn(1, 8)))
        exif.orientation = int(*orientation);
    exif.width = o.optional("width", positive);
    exif.height = o.optional("height", positive);
    exif.bytes = o.optional("bytes", positive);
    return exif;
}

QJsonObject imageExifToJson(const ImImageExif &exif) {
    QJsonObject json;
    // Skips empty optionals, so an absent field leaves no key rather than a null.
    const auto put = [&json](const QString &key, const auto &field) {
        if (field)
            json.insert(key, QJsonValue(*field));
    };
    put(u"takenAt"_s, exif.takenAt);
    // Built by hand because put needs a value QJsonValue can take directly.
    if (exif.gps) {
        QJsonObject gps{{u"lat"_s, exif.gps->lat}, {u"lng"_s, exif.gps->lng}};
        if (exif.gps->alt)
            gps.insert(u"alt"_s, *exif.gps->alt);
        json.insert(u"gps"_s, gps);
    }
    put(u"make"_s, exif.make);
    put(u"model"_s, exif.model);
    put(u"orientation"_s, exif.orientation);
    put(u"width"_s, exif.width);
    put(u"height"_s, exif.height);
    put(u"bytes"_s, exif.bytes);
    return json;
}

} // namespace plix
