/*
 * Reads camera, time, size and position from a JPEG's EXIF data, and overwrites position data in
 * place. forEachApp1 walks the segments ahead of the image data, and Tiff decodes an Exif payload,
 * whose offsets count from the TIFF header, not from the start of the file. readJpegExif fills its
 * result from the first Exif segment and leaves out values that do not read. stripJpegLocation
 * collects spans during the walk and overwrites them afterwards, so the file's length and layout
 * stay the same.
 */
#include "core/uploads/jpeg_metadata.h"

#include <QtCore/QStringView>

#include <cmath>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr quint16 kTagMake = 0x010F;
constexpr quint16 kTagModel = 0x0110;
constexpr quint16 kTagOrientation = 0x0112;
constexpr quint16 kTagExifIfd = 0x8769;
constexpr quint16 kTagGpsIfd = 0x8825;
constexpr quint16 kTagDateTimeOriginal = 0x9003;
constexpr quint16 kTagOffsetTimeOriginal = 0x9011;
constexpr quint16 kTagPixelX = 0xA002;
constexpr quint16 kTagPixelY = 0xA003;
constexpr quint16 kGpsLatRef = 1, kGpsLat = 2, kGpsLngRef = 3, kGpsLng = 4, kGpsAltRef = 5, kGpsAlt = 6;
// No real directory comes near this; a larger count is damage.
constexpr quint32 kMaxIfdEntries = 1024;
const QByteArray kXmpNamespace = QByteArrayLiteral("http://ns.adobe.com/xap/1.0/");

struct Span {
    qsizetype begin = 0; // within the whole buffer
    qsizetype size = 0;
};

// A directory entry whose value was checked to lie within the TIFF block. directory() drops
// entries that fail this, and integer() and ascii() read directly from the block on the strength
// of it.
struct Entry {
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    qsizetype entryAt = 0; // offset of the 12-byte entry in the TIFF block
    Span value;            // offset and size of the value in the TIFF block
};

int typeSize(quint16 type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;     // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                     // SHORT, SSHORT
    case 4: case 9: case 11: return 4;            // LONG, SLONG, FLOAT
    case 5: case 10: case 12: return 8;           // RATIONAL, SRATIONAL, DOUBLE
    default: return 0;
    }
}

// The TIFF block of an EXIF segment, with bounds-checked reads.
class Tiff {
public:
    Tiff(const char *data, qsizetype size) : data_(reinterpret_cast<const uchar *>(data)), size_(size) {}

    // Has to run before the other reads, because it sets the byte order that u16 and u32 use,
    // starting with the check for 42 below.
    bool readHeader() {
        if (size_ < 8)
            return false;
        if (data_[0] == 'I' && data_[1] == 'I')
            little_ = true;
        else if (data_[0] == 'M' && data_[1] == 'M')
            little_ = false;
        else
            return false;
        return u16(2).value_or(0) == 42;
    }
    std::optional<quint32> firstIfd() const { return u32(4); }

    std::optional<quint16> u16(qsizetype at) const {
        // Written as a subtraction so that a huge offset cannot overflow. In a block shorter than
        // two bytes the right side is negative and every offset fails.
        if (at < 0 || at > size_ - 2)
            return std::nullopt;
        return little_ ? quint16(data_[at] | data_[at + 1] << 8) : quint16(data_[at] << 8 | data_[at + 1]);
    }
    std::optional<quint32> u32(qsizetype at) const {
        if (at < 0 || at > size_ - 4)
            return std::nullopt;
        // Held as quint32 because a uchar is promoted to int, where a top byte of 0x80 or more
        // shifted by 24 would not fit.
        const quint32 a = data_[at], b = data_[at + 1], c = data_[at + 2], d = data_[at + 3];
        return little_ ? (a | b << 8 | c << 16 | d << 24) : (a << 24 | b << 16 | c << 8 | d);
    }

    // The entries of the directory at `offset`; empty when it does not fit.
    QList<Entry> directory(quint32 offset) const {
        const auto count = u16(qsizetype(offset));
        // The whole table has to fit: 2 bytes of count plus 12 per entry, so 5 entries at offset 8
        // end at 70. The loop below dereferences its reads unchecked because of this.
        if (!count || *count > kMaxIfdEntries || qsizetype(offset) + 2 + qsizetype(*count) * 12 > size_)
            return {};
        QList<Entry> entries;
        entries.reserve(*count);
        for (quint16 i = 0; i < *count; ++i) {
            const qsizetype at = qsizetype(offset) + 2 + qsizetype(i) * 12;
            Entry entry{.tag = *u16(at), .type = *u16(at + 2), .count = *u32(at + 4), .entryAt = at};
            const int unit = typeSize(entry.type);
            // An element takes at least one byte, so a count above the block's size is damage;
            // refusing it also bounds the multiplication below.
            if (unit == 0 || entry.count > quint32(size_))
                continue;
            const qsizetype bytes = qsizetype(entry.count) * unit;
            // A value of up to 4 bytes sits in the entry itself; for a longer one the same field
            // holds its offset. One SHORT (2 bytes) is inline, three RATIONALs (24 bytes) are not.
            const qsizetype valueAt = bytes <= 4 ? at + 8 : qsizetype(*u32(at + 8));
            if (valueAt < 0 || bytes > size_ || valueAt > size_ - bytes)
                continue;
            entry.value = {valueAt, bytes};
            entries.append(entry);
        }
        return entries;
    }

    std::optional<quint32> integer(const Entry &entry, quint32 index = 0) const {
        if (index >= entry.count)
            return std::nullopt;
        if (entry.type == 3)
            return u16(entry.value.begin + qsizetype(index) * 2);
        if (entry.type == 4)
            return u32(entry.value.begin + qsizetype(index) * 4);
        if (entry.type == 1 || entry.type == 7)
            return data_[entry.value.begin + index];
        return std::nullopt;
    }
    std::optional<double> rational(const Entry &entry, quint32 index) const {
        if (entry.type != 5 || index >= entry.count)
            return std::nullopt;
        const auto n = u32(entry.value.begin + qsizetype(index) * 8);
        const auto d = u32(entry.value.begin + qsizetype(index) * 8 + 4);
        // A zero denominator counts as no value, which keeps infinities out of the results.
        if (!n || !d || *d == 0)
            return std::nullopt;
        return double(*n) / double(*d);
    }
    QByteArray ascii(const Entry &entry) const {
        if (entry.type != 2)
            return {};
        QByteArray text(reinterpret_cast<const char *>(data_ + entry.value.begin), entry.value.size);
        const qsizetype nul = text.indexOf('\0');
        return nul < 0 ? text : text.left(nul);
    }

private:
    const uchar *data_;
    qsizetype size_;
    bool little_ = true;
};

// The first match wins. The pointer leads into the list, so the list has to outlive it.
const Entry *find(const QList<Entry> &entries, quint16 tag) {
    for (const Entry &entry : entries) {
        if (entry.tag == tag)
            return &entry;
    }
    return nullptr;
}

// Calls `visit` with the payload span of every APP1 segment before the image
// data; stops at start-of-scan, end-of-image or the first damaged segment.
void forEachApp1(const QByteArray &jpeg, qsizetype limit, const std::function<void(Span)> &visit) {
    // A segment that crosses the limit ends the walk and is not visited.
    const qsizetype size = std::min(limit, jpeg.size());
    const auto *d = reinterpret_cast<const uchar *>(jpeg.constData());
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return;
    qsizetype at = 2;
    while (at + 4 <= size) {
        if (d[at] != 0xFF)
            return;
        const uchar marker = d[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return;
        // These markers stand alone, with no length field after them.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker. With the marker at 2 and a
        // length of 16, the payload is 14 bytes at 6 and the next marker is at 20.
        const qsizetype length = d[at + 2] << 8 | d[at + 3];
        if (length < 2 || at + 2 + length > size)
            return;
        if (marker == 0xE1)
            visit({at + 4, length - 2});
        at += 2 + length;
    }
}

bool startsWith(const QByteArray &bytes, Span span, const QByteArray &prefix) {
    return span.size >= prefix.size() && QByteArrayView(bytes.constData() + span.begin, prefix.size()) == prefix;
}

std::optional<QString> cleanName(const QByteArray &raw) {
    QString text = QString::fromUtf8(raw);
    text.remove(QChar(0));
    text = text.trimmed();
    // An overlong name is dropped, not cut.
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    return text;
}

std::optional<double> coordinate(const Tiff &tiff, const Entry *value, const Entry *ref, char negative, double max) {
    if (!value)
        return std::nullopt;
    double result = 0;
    // Degrees, minutes and seconds: 40/1, 26/1 and 4614/100 give 40 + 26/60 + 46.14/3600, about
    // 40.446. With fewer than three values the first is taken as decimal degrees. A missing
    // reference leaves the result positive.
    if (value->count >= 3) {
        const auto deg = tiff.rational(*value, 0), min = tiff.rational(*value, 1), sec = tiff.rational(*value, 2);
        if (!deg || !min || !sec)
            return std::nullopt;
        result = *deg + *min / 60 + *sec / 3600;
    } else if (const auto plain = tiff.rational(*value, 0)) {
        result = *plain;
    } else {
        return std::nullopt;
    }
    if (ref && tiff.ascii(*ref).startsWith(negative))
        result = -result;
    if (!std::isfinite(result) || std::abs(result) > max)
        return std::nullopt;
    return result;
}

std::optional<ImGps> readGps(const Tiff &tiff, const QList<Entry> &gps) {
    const auto lat = coordinate(tiff, find(gps, kGpsLat), find(gps, kGpsLatRef), 'S', 90);
    const auto lng = coordinate(tiff, find(gps, kGpsLng), find(gps, kGpsLngRef), 'W', 180);
    // Both halves are needed, and exactly 0, 0 counts as no position; a zero in just one of them
    // is kept.
    if (!lat || !lng || (*lat == 0 && *lng == 0))
        return std::nullopt;
    ImGps result{.lat = *lat, .lng = *lng};
    if (const Entry *alt = find(gps, kGpsAlt)) {
        if (const auto meters = tiff.rational(*alt, 0)) {
            const Entry *ref = find(gps, kGpsAltRef);
            // The rational is unsigned, so the sign comes from the reference byte, where 1 means
            // below sea level.
            result.alt = ref && tiff.integer(*ref).value_or(0) == 1 ? -*meters : *meters;
        }
    }
    return result;
}

// Reads the main directory, then the Exif and GPS directories it points to. The pointers are
// offsets in the same TIFF block; one that leads outside it gives an empty directory, so the
// lookups find nothing and the fields stay unset.
void readTiff(const Tiff &tiff, ImImageExif &exif) {
    const auto first = tiff.firstIfd();
    if (!first)
        return;
    const QList<Entry> ifd0 = tiff.directory(*first);
    if (const Entry *e = find(ifd0, kTagMake))
        exif.make = cleanName(tiff.ascii(*e));
    if (const Entry *e = find(ifd0, kTagModel))
        exif.model = cleanName(tiff.ascii(*e));
    if (const Entry *e = find(ifd0, kTagOrientation)) {
        if (const auto value = tiff.integer(*e); value && *value >= 1 && *value <= 8)
            exif.orientation = int(*value);
    }
    if (const Entry *e = find(ifd0, kTagExifIfd)) {
        if (const auto offset = tiff.integer(*e)) {
            const QList<Entry> sub = tiff.directory(*offset);
            const Entry *taken = find(sub, kTagDateTimeOriginal);
            const Entry *zone = find(sub, kTagOffsetTimeOriginal);
            if (taken) {
                const QString iso = exifDateTimeToIso(tiff.ascii(*taken), zone ? tiff.ascii(*zone) : QByteArray());
                if (!iso.isEmpty())
                    exif.takenAt = iso;
            }
            const Entry *x = find(sub, kTagPixelX);
            const Entry *y = find(sub, kTagPixelY);
            const auto width = x ? tiff.integer(*x) : std::nullopt;
            const auto height = y ? tiff.integer(*y) : std::nullopt;
            if (width && height && *width > 0 && *height > 0) {
                exif.width = *width;
                exif.height = *height;
            }
        }
    }
    if (const Entry *e = find(ifd0, kTagGpsIfd)) {
        if (const auto offset = tiff.integer(*e))
            exif.gps = readGps(tiff, tiff.directory(*offset));
    }
}

// value is written before the range check, so use it only when the answer is true.
bool twoDigits(QByteArrayView text, qsizetype at, int max, int &value) {
    if (at + 2 > text.size() || !std::isdigit(uchar(text[at])) || !std::isdigit(uchar(text[at + 1])))
        return false;
    value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value <= max;
}

} // namespace

// 2023:07:14 09:05:30 with offset +02:00 becomes 2023-07-14T09:05:30+02:00. The length check comes
// first because the fixed indexes after it rely on 19 characters.
QString exifDateTimeToIso(const QByteArray &dateTime, const QByteArray &offset) {
    const QByteArrayView t(dateTime);
    if (t.size() != 19 || t[4] != ':' || t[7] != ':' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return {};
    int year = 0;
    for (int i = 0; i < 4; ++i) {
        if (!std::isdigit(uchar(t[i])))
            return {};
        year = year * 10 + (t[i] - '0');
    }
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Rejecting zero for year, month and day turns away the all-zero date of an unset clock.
    // Second 60 is let through for leap seconds.
    if (year == 0 || !twoDigits(t, 5, 12, month) || month == 0 || !twoDigits(t, 8, 31, day) || day == 0 ||
        !twoDigits(t, 11, 23, hour) || !twoDigits(t, 14, 59, minute) || !twoDigits(t, 17, 60, second))
        return {};
    QString iso = QString::fromLatin1(t.first(4)) + u'-' + QString::fromLatin1(t.sliced(5, 2)) + u'-' +
                  QString::fromLatin1(t.sliced(8, 2)) + u'T' + QString::fromLatin1(t.sliced(11, 8));
    const QByteArrayView z(offset);
    int zh = 0, zm = 0;
    // An offset of another shape is ignored, and the time is returned without a zone.
    if (z.size() == 6 && (z[0] == '+' || z[0] == '-') && twoDigits(z, 1, 99, zh) && z[3] == ':' &&
        twoDigits(z, 4, 99, zm))
        iso += QString::fromLatin1(z);
    return iso;
}

ImImageExif readJpegExif(const QByteArray &jpeg) {
    ImImageExif exif;
    bool done = false;
    forEachApp1(jpeg, kExifScanBytes, [&](Span span) {
        // The explicit length keeps the two NULs; built from the literal alone, the array would
        // end after Exif.
        static const QByteArray kExif("Exif\0\0", 6);
        if (done || !startsWith(jpeg, span, kExif))
            return;
        // Set before the header is checked, so when the first Exif segment is damaged, later ones
        // are not tried.
        done = true;
        Tiff tiff(jpeg.constData() + span.begin + 6, span.size - 6);
        if (tiff.readHeader())
            readTiff(tiff, exif);
    });
    return exif;
}

bool stripJpegLocation(QByteArray &jpeg) {
    bool changed = false;
    QList<Span> zero;   // in the whole buffer
    QList<Span> blank;
    // This pass only collects. jpeg.data() may detach a shared buffer, and the walk and tiff hold
    // pointers taken before that.
    forEachApp1(jpeg, jpeg.size(), [&](Span span) {
        static const QByteArray kExif("Exif\0\0", 6);
        if (startsWith(jpeg, span, kExif)) {
            const qsizetype base = span.begin + 6;
            Tiff tiff(jpeg.constData() + base, span.size - 6);
            if (!tiff.readHeader())
                return;
            const auto first = tiff.firstIfd();
            const Entry *pointer = nullptr;
            const QList<Entry> ifd0 = first ? tiff.directory(*first) : QList<Entry>();
            pointer = find(ifd0, kTagGpsIfd);
            const auto offset = pointer ? tiff.integer(*pointer) : std::nullopt;
            // A count of 0 means an empty directory, as this function leaves behind, so a second
            // run adds nothing for this segment.
            if (!offset || !tiff.u16(qsizetype(*offset)) || *tiff.u16(qsizetype(*offset)) == 0)
                return;
            for (const Entry &entry : tiff.directory(*offset)) {
                // Shorter values lie inside the 12-byte entry and go with it. base turns TIFF
                // offsets into buffer offsets: in a segment right after start-of-image the payload
                // is at 6 and base is 12, so an entry at 200 is at 212.
                if (entry.value.size > 4)
                    zero.append({base + entry.value.begin, entry.value.size});
                zero.append({base + entry.entryAt, 12});
            }
            // With its count zeroed the directory reads as empty, though the main directory still
            // points to it.
            zero.append({base + qsizetype(*offset), 2}); // the count
        } else if (startsWith(jpeg, span, kXmpNamespace)) {
            const QByteArrayView packet(jpeg.constData() + span.begin, span.size);
            if (packet.contains(QByteArrayView("GPSLatitude")) || packet.contains(QByteArrayView("GPSLongitude"))) {
                // The namespace and its closing NUL stay, so the segment keeps its identity. The
                // rest of the packet is blanked, not just the coordinates, and with spaces, so the
                // segment length still holds.
                const qsizetype header = kXmpNamespace.size() + 1;
                if (span.size > header)
                    blank.append({span.begin + header, span.size - header});
            }
        }
    });
    for (const Span &span : zero) {
        std::fill_n(jpeg.data() + span.begin, span.size, '\0');
        changed = true;
    }
    for (const Span &span : blank) {
        std::fill_n(jpeg.data() + span.begin, span.size, ' ');
        changed = true;
    }
    return changed;
}

} // namespace plix
