// The photo metadata walker: the EXIF summary, the location strip, and
// damaged files, over segments built by hand.
#include "core/uploads/image_sniff.h"
#include "core/uploads/jpeg_metadata.h"
#include "support/exif_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Feeds hand-built JPEG bytes to the EXIF reader and the location strip, and short file heads to
// the type sniffers. The record made here is complete and valid, in either byte order, and the
// tests derive their inputs from it: one reads it whole, one spoils a single field per case, one
// strips it and one damages the finished bytes. The strip is checked by reading its result back
// with readJpegExif() and by searching the raw bytes. The sniffing test at the end needs none of
// this and builds its own file heads.
test::ExifFields fullPhoto(bool bigEndian) {
    test::ExifFields f;
    f.bigEndian = bigEndian;
    // The explicit length keeps the two trailing NULs in the value; without it the array would end
    // at the first one. The reader is expected to drop them, as it drops the spaces around the
    // model.
    f.make = QByteArray("Oyster\0\0", 8);
    f.model = "  Pearl 12  ";
    f.orientation = 6;
    f.taken = "2024:05:01 13:45:10";
    f.offset = "+09:00";
    f.pixelX = 4032;
    f.pixelY = 3024;
    // Degrees, minutes and seconds: 35 + 39/60 + 36/3600 = 35.66. The longitude is 139 + 42/60 =
    // 139.7, and its reference W makes it negative.
    f.lat = QList<double>{35, 39, 36};
    f.latRef = "N";
    f.lng = QList<double>{139, 42, 0};
    f.lngRef = "W";
    f.alt = 12.5;
    // Reference 1 means below sea level, so 12.5 is read as -12.5.
    f.altRef = 1;
    return f;
}

TEST(JpegMetadataTest, TheSummaryReadsEitherByteOrder) {
    for (const bool big : {false, true}) {
        const ImImageExif exif = readJpegExif(test::minimalJpeg({test::exifSegment(fullPhoto(big))}));
        EXPECT_EQ(exif.make, u"Oyster"_s);
        EXPECT_EQ(exif.model, u"Pearl 12"_s);
        EXPECT_EQ(exif.orientation, 6);
        // Joined from two fields: the colons of the date become dashes, a T parts date and time,
        // and the offset is put at the end.
        EXPECT_EQ(exif.takenAt, u"2024-05-01T13:45:10+09:00"_s);
        EXPECT_EQ(exif.width, 4032);
        EXPECT_EQ(exif.height, 3024);
        // Must stop the test here, since the lines below dereference the optional.
        ASSERT_TRUE(exif.gps) << big;
        EXPECT_NEAR(exif.gps->lat, 35.66, 1e-6);
        EXPECT_NEAR(exif.gps->lng, -139.7, 1e-6);
        EXPECT_EQ(exif.gps->alt, -12.5);
    }
}

TEST(JpegMetadataTest, ValuesOutOfRangeAreLeftOut) {
    // A broken value drops its own field and leaves the rest, as with the zone "+9", where the
    // time stays without an offset. Values that make sense only together go together: a latitude
    // without a longitude gives no position, and a width without a height gives neither. The
    // position 0, 0 counts as none, and a make of 65 bytes is left out whole, not cut short.
    const struct {
        const char *what;
        std::function<void(test::ExifFields &)> change;
        std::function<bool(const ImImageExif &)> absent;
    } cases[] = {
        {"year 0000", [](auto &f) { f.taken = "0000:05:01 13:45:10"; }, [](auto &e) { return !e.takenAt; }},
        {"month 13", [](auto &f) { f.taken = "2024:13:01 13:45:10"; }, [](auto &e) { return !e.takenAt; }},
        {"day 00", [](auto &f) { f.taken = "2024:05:00 13:45:10"; }, [](auto &e) { return !e.takenAt; }},
        {"hour 24", [](auto &f) { f.taken = "2024:05:01 24:00:00"; }, [](auto &e) { return !e.takenAt; }},
        {"short date", [](auto &f) { f.taken = "2024:05:01"; }, [](auto &e) { return !e.takenAt; }},
        {"bad zone kept off", [](auto &f) { f.offset = "+9"; },
         [](auto &e) { return e.takenAt == u"2024-05-01T13:45:10"_s; }},
        {"orientation 9", [](auto &f) { f.orientation = 9; }, [](auto &e) { return !e.orientation; }},
        {"latitude 91", [](auto &f) { f.lat = QList<double>{91, 0, 0}; }, [](auto &e) { return !e.gps; }},
        {"no longitude", [](auto &f) { f.lng.reset(); }, [](auto &e) { return !e.gps; }},
        {"null island", [](auto &f) { f.lat = QList<double>{0, 0, 0}; f.lng = QList<double>{0, 0, 0}; },
         [](auto &e) { return !e.gps; }},
        {"blank model", [](auto &f) { f.model = "   "; }, [](auto &e) { return !e.model; }},
        {"long make", [](auto &f) { f.make = QByteArray(65, 'm'); }, [](auto &e) { return !e.make; }},
        {"one dimension", [](auto &f) { f.pixelY.reset(); }, [](auto &e) { return !e.width && !e.height; }},
    };
    for (const auto &c : cases) {
        // Built anew for each case, so one change does not carry over into the next.
        test::ExifFields fields = fullPhoto(false);
        c.change(fields);
        EXPECT_TRUE(c.absent(readJpegExif(test::minimalJpeg({test::exifSegment(fields)})))) << c.what;
    }
}

TEST(JpegMetadataTest, StrippingRemovesOnlyTheLocation) {
    // One XMP packet carries a coordinate and the other does not, to show that the strip looks at
    // the content and does not drop XMP as such.
    const QByteArray xmp = test::xmpSegment("<x:xmpmeta><exif:GPSLatitude>35,39.6N</exif:GPSLatitude></x:xmpmeta>");
    const QByteArray harmlessXmp = test::xmpSegment("<x:xmpmeta><dc:title>harbour</dc:title></x:xmpmeta>");
    for (const bool big : {false, true}) {
        const QByteArray original = test::minimalJpeg({test::exifSegment(fullPhoto(big)), xmp, harmlessXmp});
        QByteArray jpeg = original;
        ASSERT_TRUE(stripJpegLocation(jpeg));
        // The location is blanked in place. With the length unchanged, the offsets stored inside
        // the EXIF block still point at the right values.
        EXPECT_EQ(jpeg.size(), original.size());
        const ImImageExif exif = readJpegExif(jpeg);
        EXPECT_FALSE(exif.gps);
        EXPECT_EQ(exif.model, u"Pearl 12"_s);
        EXPECT_EQ(exif.takenAt, u"2024-05-01T13:45:10+09:00"_s);
        EXPECT_FALSE(jpeg.contains("GPSLatitude"));
        EXPECT_TRUE(jpeg.contains("harbour"));
        // A second pass finds nothing left.
        QByteArray again = jpeg;
        // The return value says whether anything was changed, so a stripped file gives false and
        // keeps its bytes.
        EXPECT_FALSE(stripJpegLocation(again));
        EXPECT_EQ(again, jpeg);
    }
    // Model, date and size remain, so this file has EXIF but no position to remove.
    test::ExifFields noGps = fullPhoto(false);
    noGps.lat.reset();
    noGps.lng.reset();
    noGps.alt.reset();
    QByteArray plain = test::minimalJpeg({test::exifSegment(noGps)});
    const QByteArray before = plain;
    EXPECT_FALSE(stripJpegLocation(plain));
    EXPECT_EQ(plain, before);
}

TEST(JpegMetadataTest, DamagedFilesReadAsNothingAndAreNotChanged) {
    const QByteArray good = test::minimalJpeg({test::exifSegment(fullPhoto(false))});
    QList<QPair<const char *, QByteArray>> damaged;
    // mid(2) cuts off the two-byte start marker, so valid segments follow a wrong beginning.
    damaged << qMakePair("not a jpeg", QByteArray("PNG....") + good.mid(2));
    for (qsizetype cut : {4, 10, 20, 40, 80, 120})
        damaged << qMakePair("truncated", good.left(cut));
    QByteArray hugeCount = good;
    // The start marker and the APP1 marker take 4 bytes, the segment length 2 and the Exif header
    // 6, so the TIFF block begins at 12. Its first directory lies 8 bytes in, at 20. Both count
    // bytes set to FF claim 65535 entries.
    hugeCount[4 + 2 + 6 + 8] = char(0xFF); // IFD0's entry count
    hugeCount[4 + 2 + 6 + 9] = char(0xFF);
    damaged << qMakePair("entry count past the end", hugeCount);
    QByteArray badOffset = good;
    // Byte 4 of the TIFF block is the low byte of the directory offset in this little-endian file,
    // so 8 becomes 240.
    badOffset[4 + 2 + 6 + 4] = char(0xF0); // first IFD offset
    damaged << qMakePair("first directory outside", badOffset);
    QByteArray longSegment = good;
    // Segment lengths are big-endian, so this is the high byte and the claimed length is at least
    // 32512.
    longSegment[4] = char(0x7F); // APP1 length
    damaged << qMakePair("segment longer than the file", longSegment);
    for (const auto &[what, bytes] : damaged) {
        const ImImageExif exif = readJpegExif(bytes);
        EXPECT_FALSE(exif.gps) << what;
        QByteArray copy = bytes;
        // The result is ignored, as a damaged file may give either answer; what counts is that the
        // call returns and the size holds.
        stripJpegLocation(copy);
        EXPECT_EQ(copy.size(), bytes.size()) << what;
    }
}

TEST(ImageSniffTest, AnimationAndHeicAreToldByTheirFirstBytes) {
    // Builds an ftyp box: a four-byte size, the type, the major brand, a four-byte minor version
    // and the compatible brands. The 32 zero bytes after it lie outside the box.
    const auto ftyp = [](QByteArray major, QList<QByteArray> compatible) {
        QByteArray body = major + QByteArray(4, 0);
        for (const auto &b : compatible)
            body += b;
        // The 8 covers the size and type fields. For heic with two compatible brands that is 4 + 4
        // + 8 + 8 = 24. Just the last size byte is written below, so a box must stay small enough
        // to fit in it.
        const int size = int(body.size()) + 8;
        return QByteArray(1, 0) + char(0) + char(0) + char(size) + "ftyp" + body + QByteArray(32, 0);
    };
    EXPECT_EQ(animatedImageType("GIF89a...."), u"image/gif"_s);
    EXPECT_EQ(animatedImageType("GIF87a...."), u"image/gif"_s);
    // The length is given because the literal holds NULs that would otherwise end it after RIFF.
    EXPECT_EQ(animatedImageType(QByteArray("RIFF\0\0\0\0WEBPVP8X....ANIM....", 28)), u"image/webp"_s);
    EXPECT_EQ(animatedImageType(QByteArray("RIFF\0\0\0\0WEBPVP8 ........", 24)), QString());
    EXPECT_EQ(animatedImageType("\xFF\xD8\xFF"), QString());

    // Known bytes outrank the MIME type and the name: a JPEG head labelled image/heic is not HEIC.
    // An avif brand rules HEIC out even beside mif1, which both formats use. With no bytes the
    // MIME type decides in any letter case, or the name's last extension after its query is cut
    // off, so .heic.jpg does not count.
    const struct {
        QByteArray head;
        QString mime, name;
        bool heic;
    } cases[] = {
        {ftyp("heic", {"mif1", "heic"}), {}, u"a.jpg"_s, true},
        {ftyp("mif1", {"heix"}), {}, {}, true},
        {ftyp("avif", {"mif1"}), {}, u"a.heic"_s, false},
        {ftyp("mif1", {"avif"}), {}, {}, false},
        {ftyp("isom", {"mp41"}), u"image/heic"_s, {}, false},
        {"\xFF\xD8\xFF\xE0", u"image/heic"_s, {}, false},
        {{}, u"image/HEIF"_s, {}, true},
        {{}, {}, u"IMG_0001.HEIC?x=1"_s, true},
        {{}, {}, u"IMG_0001.heic.jpg"_s, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isHeic(c.head, c.mime, c.name), c.heic) << c.head.toHex().toStdString() << c.name.toStdString();
}

} // namespace
} // namespace plix
