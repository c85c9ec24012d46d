/*
 * Makes picture and video files in memory for the attachment tests. Qt draws and encodes the
 * ordinary images and libheif the HEIC ones, while the GIF and the AVI are put together byte by
 * byte. The AVI is built from the inside out: little-endian numbers go into chunks, chunks into
 * lists, and the whole into one RIFF body. markedImage and redCorner are a pair, one painting the
 * quadrant that the other looks for, so a change of colour or place has to be made in both.
 */
#include "image_fixtures.h"

#include <QtCore/QBuffer>
#include <QtCore/QRandomGenerator>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

#include <libheif/heif.h>

namespace plix::test {

QImage markedImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    // Halves are cut to whole pixels: at 600 x 400 the red part is 300 x 200.
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    return image;
}

QImage noiseImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on each run, so tests that depend on how heavy the
    // encoded file is do not vary.
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        // A pixel of this format is one 32-bit value. The top byte is set to 0xFF and only the
        // lower 24 bits are random.
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    return image;
}

QByteArray encodeImage(const QImage &image, const char *format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

QByteArray encodeHeic(const QImage &source) {
    // Three packed bytes per pixel, the layout of the interleaved 8-bit RGB plane that is filled
    // below.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    QByteArray out;
    // Without an HEVC encoder the block is skipped and the result stays empty; the context is
    // still freed at the end.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 80);
        heif_image *picture = nullptr;
        heif_image_create(image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &picture);
        heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8);
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
        // Copied row by row because the two sides may pad their rows differently. Qt rounds a row
        // up to four bytes, so 10 pixels take 32 bytes, of which 30 are pixels; libheif reports
        // its own stride.
        for (int y = 0; y < image.height(); ++y)
            memcpy(plane + y * stride, image.constScanLine(y), size_t(image.width()) * 3);
        if (heif_context_encode_image(context, picture, encoder, nullptr, nullptr).code == heif_error_Ok) {
            // libheif hands the finished file to this callback, with the last argument of
            // heif_context_write as its target, here the output array. The lambda must capture
            // nothing, or it would not convert to the C function pointer.
            heif_writer writer{1, [](heif_context *, const void *data, size_t size, void *target) {
                                   static_cast<QByteArray *>(target)->append(static_cast<const char *>(data),
                                                                             qsizetype(size));
                                   return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
                               }};
            heif_context_write(context, &writer, &out);
        }
        heif_image_release(picture);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    return out;
}

QByteArray animatedGif(int screenWidth, int screenHeight) {
    QByteArray gif("GIF89a");
    // GIF stores its numbers low byte first, in 16 bits: 2100 is 0x0834 and is written as 34 08.
    // Sizes above 65535 do not fit.
    const auto u16 = [&gif](int v) {
        gif += char(v & 0xFF);
        gif += char(v >> 8);
    };
    u16(screenWidth);
    u16(screenHeight);
    // The lengths are given by hand here and below because the literals contain zero bytes, at
    // which a plain C string would end. Change a literal and its length together.
    gif += QByteArray("\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9); // two-colour table
    gif += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    // Two frames, the least that makes the file animated.
    for (int frame = 0; frame < 2; ++frame) {
        gif += QByteArray("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
        gif += QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        gif += QByteArray("\x02\x02\x44\x01\x00", 5);
    }
    gif += ';';
    return gif;
}

// Walks the segments that follow the two-byte start marker until it meets a baseline or
// progressive frame header. If there is none, the bytes come back unchanged.
QByteArray withJpegFrameSize(QByteArray jpeg, int width, int height) {
    for (qsizetype at = 2; at + 9 < jpeg.size();) {
        const uchar marker = uchar(jpeg[at + 1]);
        const int length = uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]);
        if (marker == 0xC0 || marker == 0xC2) {
            // The height comes before the width, both high byte first: 20000 is 0x4E20 and is
            // written as 4E 20.
            jpeg[at + 5] = char(height >> 8);
            jpeg[at + 6] = char(height & 0xFF);
            jpeg[at + 7] = char(width >> 8);
            jpeg[at + 8] = char(width & 0xFF);
            return jpeg;
        }
        // A segment's length counts its own two bytes but not the two of the marker, hence the 2
        // added here.
        at += 2 + length;
    }
    return jpeg;
}

namespace {

// RIFF numbers are low byte first whatever the machine: 40 becomes 28 00 00 00.
QByteArray le32(quint32 v) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}
QByteArray le16(quint16 v) {
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8);
}
// Chunks start at even offsets, so odd data gets a padding byte that the size field does not
// count: 5 bytes of data make a chunk of 14 bytes with the size 5.
QByteArray chunk(const QByteArray &id, const QByteArray &data) {
    QByteArray out = id + le32(quint32(data.size())) + data;
    if (data.size() % 2)
        out += '\0';
    return out;
}
// The type goes in as the first four bytes of the data, so the list's size includes it.
QByteArray list(const QByteArray &type, const QByteArray &data) {
    return chunk("LIST", type + data);
}

} // namespace

// Repeats one JPEG as every frame. The rate must not be zero, as the frame time is divided by it:
// 25 frames per second give 40,000 microseconds.
QByteArray mjpegAvi(const QImage &image, int frames, int fps) {
    const QByteArray jpeg = encodeImage(image, "jpeg", 80);
    const quint32 w = quint32(image.width()), h = quint32(image.height());
    QByteArray avih = le32(1'000'000 / fps) + le32(0) + le32(0) + le32(0x10) + le32(quint32(frames)) + le32(0) +
                      le32(1) + le32(quint32(jpeg.size())) + le32(w) + le32(h) + QByteArray(16, 0);
    // The scale of 1 and the rate of `fps` together give the frame rate, as rate divided by scale.
    QByteArray strh = QByteArray("vidsMJPG") + le32(0) + le16(0) + le16(0) + le32(0) + le32(1) + le32(quint32(fps)) +
                      le32(0) + le32(quint32(frames)) + le32(quint32(jpeg.size())) + le32(0xFFFFFFFF) + le32(0) +
                      le16(0) + le16(0) + le16(quint16(w)) + le16(quint16(h));
    QByteArray strf = le32(40) + le32(w) + le32(h) + le16(1) + le16(24) + QByteArray("MJPG") + le32(w * h * 3) +
                      le32(0) + le32(0) + le32(0) + le32(0);
    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    QByteArray movi;
    QByteArray index;
    for (int i = 0; i < frames; ++i) {
        // Offsets count from the list's type, hence the 4, and the entry is made before its frame
        // is appended. With a JPEG of 1000 bytes the first frame is at 4 and the second at 4 +
        // 1008 = 1012.
        index += QByteArray("00dc") + le32(0x10) + le32(quint32(4 + movi.size())) + le32(quint32(jpeg.size()));
        movi += chunk("00dc", jpeg);
    }
    const QByteArray body = QByteArray("AVI ") + hdrl + list("movi", movi) + chunk("idx1", index);
    // The size covers what follows it, not the eight bytes of the RIFF tag and the size itself.
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}

int redCorner(const QImage &image) {
    const int w = image.width(), h = image.height();
    // Samples lie an eighth of the way in, clear of the edges, and run clockwise from the top
    // left. For 1414 x 707 the first one is at (176, 88).
    const QPoint corners[] = {{w / 8, h / 8}, {w - 1 - w / 8, h / 8}, {w - 1 - w / 8, h - 1 - h / 8}, {w / 8, h - 1 - h / 8}};
    for (int i = 0; i < 4; ++i) {
        const QColor c = image.pixelColor(corners[i]);
        // Thresholds rather than exact colours, because JPEG and HEIC shift the values a little.
        if (c.red() > 180 && c.blue() < 80)
            return i;
    }
    return -1;
}

} // namespace plix::test
