#include "core/messages/image_exif.h"

#include "core/errors/error.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

TEST(ImageExif, RangesAndRoundTrip) {
    const QJsonObject full{{u"takenAt"_s, u"2026:01:02 03:04:05"_s},
                           {u"gps"_s, QJsonObject{{u"lat"_s, -33.9}, {u"lng"_s, 151.2}, {u"alt"_s, 12}}},
                           {u"make"_s, u"Acme"_s},
                           {u"model"_s, u"One"_s},
                           {u"orientation"_s, 6},
                           {u"width"_s, 4032},
                           {u"height"_s, 3024},
                           {u"bytes"_s, 2'500'000}};
    const ImImageExif exif = readImImageExif(full);
    EXPECT_EQ(imageExifToJson(exif), full);
    EXPECT_EQ(imageExifToJson(readImImageExif(QJsonObject{})), QJsonObject{});

    const auto with = [&full](const char *key, const QJsonValue &value) {
        QJsonObject changed = full;
        changed[QString::fromLatin1(key)] = value;
        return changed;
    };
    const QJsonObject invalid[] = {
        with("takenAt", QString(41, u'1')),
        with("gps", QJsonObject{{u"lat"_s, 91}, {u"lng"_s, 0}}),
        with("gps", QJsonObject{{u"lat"_s, 0}, {u"lng"_s, -180.5}}),
        with("make", QString(65, u'm')),
        with("orientation", 9),
        with("orientation", 0),
        with("width", 0),
        with("bytes", 1.5),
    };
    for (const QJsonObject &value : invalid)
        EXPECT_THROW(readImImageExif(value), ValidationError);
}

} // namespace
} // namespace plix
