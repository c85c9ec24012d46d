/*
 * Builds JPEG metadata segments byte by byte. exifSegment() sorts the fields that are set into
 * directories, Writer::tiff() lays these out as one TIFF block in the chosen byte order, and
 * app1() puts the marker and length in front. The first directory links to the EXIF and GPS ones
 * by list index, which tiff() turns into file offsets. withSegments() and minimalJpeg() place
 * finished segments in a JPEG.
 */
#include "support/exif_fixture.h"

#include <cmath>

namespace plix::test {
namespace {

// One directory entry. count is the number of values, not bytes; for an entry with pointsTo set,
// data is not used.
struct Field {
    quint16 tag, type;
    quint32 count;
    QByteArray data; // already in the file's byte order
    int pointsTo = -1; // index of a directory whose offset is the value
};

class Writer {
public:
    explicit Writer(bool big) : big_(big) {}
    // 0x1234 becomes 12 34 in big-endian order and 34 12 in little-endian.
    QByteArray u16(quint16 v) const {
        QByteArray b(2, 0);
        b[big_ ? 0 : 1] = char(v >> 8);
        b[big_ ? 1 : 0] = char(v & 0xFF);
        return b;
    }
    QByteArray u32(quint32 v) const {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i)
            b[big_ ? 3 - i : i] = char((v >> (8 * i)) & 0xFF);
        return b;
    }
    // Each value is a numerator over 10000, so 45.5 becomes 455000/10000 and four decimals
    // survive. The numerator is unsigned: south, west and below sea level belong in the reference
    // fields.
    QByteArray rationals(const QList<double> &values) const {
        QByteArray b;
        for (double v : values) {
            b += u32(quint32(std::llround(v * 10000)));
            b += u32(10000);
        }
        return b;
    }
    // The count includes the closing NUL, so "N" has count 2.
    Field ascii(quint16 tag, const QByteArray &text) const {
        return {tag, 2, quint32(text.size() + 1), text + '\0'};
    }
    Field shortValue(quint16 tag, quint16 v) const { return {tag, 3, 1, u16(v)}; }
    Field longValue(quint16 tag, quint32 v) const { return {tag, 4, 1, u32(v)}; }

    // Lays the directories out one after the other after the header.
    QByteArray tiff(QList<QList<Field>> dirs) const {
        // All offsets are worked out first, because a directory points to ones written after it.
        // With one entry and 20 bytes of outside data, the directory at 8 takes 2 + 12 + 4 + 20 =
        // 38 bytes, and the next starts at 46.
        QList<quint32> offsets;
        quint32 at = 8;
        for (const auto &dir : dirs) {
            offsets << at;
            quint32 size = 2 + 12 * quint32(dir.size()) + 4;
            for (const auto &f : dir)
                size += f.data.size() > 4 ? quint32(f.data.size()) : 0;
            at += size;
        }
        QByteArray out = big_ ? QByteArray("MM") : QByteArray("II");
        out += u16(42);
        out += u32(8);
        for (qsizetype d = 0; d < dirs.size(); ++d) {
            const auto &dir = dirs[d];
            // Long values follow the entries and the closing link: two entries at offset 8 put
            // them at 8 + 2 + 24 + 4 = 38.
            quint32 dataAt = offsets[d] + 2 + 12 * quint32(dir.size()) + 4;
            QByteArray data;
            out += u16(quint16(dir.size()));
            for (const auto &f : dir) {
                out += u16(f.tag);
                out += u16(f.type);
                out += u32(f.count);
                if (f.pointsTo >= 0) {
                    out += u32(offsets[f.pointsTo]);
                } else if (f.data.size() <= 4) {
                    // Short values sit in the entry itself, at the left: a big-endian orientation
                    // 6 is 00 06 00 00.
                    out += f.data + QByteArray(4 - f.data.size(), 0);
                } else {
                    out += u32(dataAt);
                    dataAt += quint32(f.data.size());
                    data += f.data;
                }
            }
            // No next directory in the chain; the others are reached through their pointer entries
            // alone.
            out += u32(0);
            out += data;
        }
        return out;
    }

private:
    bool big_;
};

QByteArray app1(const QByteArray &payload) {
    // The length counts its own two bytes but not the marker, and is big-endian whatever the TIFF
    // order: 100 bytes of payload give 102, or 00 66. Two bytes leave room for at most 65533 bytes
    // of payload.
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
}

} // namespace

QByteArray exifSegment(const ExifFields &f) {
    const Writer w(f.bigEndian);
    // The main directory is there even when no field is set. Entries are added in rising tag
    // order, as TIFF expects.
    QList<QList<Field>> dirs{{}};
    if (f.make)
        dirs[0] << w.ascii(0x010F, *f.make);
    if (f.model)
        dirs[0] << w.ascii(0x0110, *f.model);
    if (f.orientation)
        dirs[0] << w.shortValue(0x0112, *f.orientation);
    QList<Field> exif;
    if (f.taken)
        exif << w.ascii(0x9003, *f.taken);
    if (f.offset)
        exif << w.ascii(0x9011, *f.offset);
    if (f.pixelX)
        exif << w.longValue(0xA002, *f.pixelX);
    if (f.pixelY)
        exif << w.longValue(0xA003, *f.pixelY);
    QList<Field> gps;
    if (f.lat) {
        gps << w.ascii(1, f.latRef);
        gps << Field{2, 5, quint32(f.lat->size()), w.rationals(*f.lat)};
    }
    if (f.lng) {
        gps << w.ascii(3, f.lngRef);
        gps << Field{4, 5, quint32(f.lng->size()), w.rationals(*f.lng)};
    }
    if (f.alt) {
        gps << Field{5, 1, 1, QByteArray(1, char(f.altRef))};
        gps << Field{6, 5, 1, w.rationals({*f.alt})};
    }
    if (!exif.isEmpty()) {
        // The size before appending is the index the new directory gets: 1 for EXIF, then 2 for
        // GPS, or 1 for GPS when there is no EXIF.
        dirs[0] << Field{0x8769, 4, 1, {}, int(dirs.size())};
        dirs << exif;
    }
    if (!gps.isEmpty()) {
        dirs[0] << Field{0x8825, 4, 1, {}, int(dirs.size())};
        dirs << gps;
    }
    return app1(QByteArray("Exif\0\0", 6) + w.tiff(dirs));
}

QByteArray xmpSegment(const QByteArray &packet) {
    return app1(QByteArray("http://ns.adobe.com/xap/1.0/") + '\0' + packet);
}

QByteArray withSegments(const QByteArray &jpeg, const QList<QByteArray> &segments) {
    QByteArray out = jpeg.left(2);
    for (const auto &s : segments)
        out += s;
    return out + jpeg.mid(2);
}

QByteArray minimalJpeg(const QList<QByteArray> &segments) {
    // The explicit size is needed because the literal contains a zero byte.
    return withSegments(QByteArray("\xFF\xD8\xFF\xDA\x00\x02scan\xFF\xD9", 12), segments);
}

} // namespace plix::test
